// Rewriting a file in place, for a folder that refuses new files, so that a kill at any
// moment leaves a file that reads as the old text or the new one, never a mix. No other
// file can be made, so the file carries its own record of the save:
//
// 1. What an earlier, killed rewrite left is finished or undone (as a reader reads it).
// 2. A record is appended past the end of both texts, in one write: NUL bytes up to
//    there, the new text, and a trailer with the text's length and checksum. Then the
//    file goes to the disk.
// 3. The new text is written over the start of the file, which goes to the disk, and the
//    file is cut to the new text's length.
//
// A reader (settings_text) takes a file that ends with a whole, valid record as the
// record's text (a kill in step 3), and a file with a NUL byte but no whole record as what
// comes before its first NUL (a kill in step 2: the old text, untouched). Settings text
// holds no NUL byte: in a file without a record, one ends the text.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tolvi {

// The text the bytes of a settings file stand for; nothing when it is longer than
// `max_bytes` (a file with a record may be about twice that).
std::optional<std::string_view> settings_text(std::string_view bytes, std::size_t max_bytes);

// The record step 2 appends to a file of `size` bytes for the new text `text`.
std::string rewrite_record(std::string_view text, std::size_t size);

// Rewrites the writable file at `path` to hold `bytes`, as above; the error number, or 0.
int rewrite_in_place(const std::string& path, std::string_view bytes);

}  // namespace tolvi
