// Attribute bits that only say how a file is stored, and the word the catalogue's
// passes and the dialog's scan compare.
//
// A file that is compressed, not content-indexed, encrypted, sparse, kept with an
// integrity stream or without scrubbing, pinned or unpinned to the device, takes
// part as the plain file with the other bits would. A file whose data is only
// online (recalled on access or on open, or offline) stays out, so the saver never
// starts a download. Every other bit (a link's reparse bit among them) still
// counts, so such files stay out of the exact-word passes as before. A file system
// that knows a reparse point to be a cloud-files placeholder reports it without
// its reparse bit, for the same reason (the Win32 back end does).
#pragma once

#include <optional>

namespace tolvi {

constexpr int kAttrSparse = 0x200;
constexpr int kAttrReparsePoint = 0x400;
constexpr int kAttrCompressed = 0x800;
constexpr int kAttrOffline = 0x1000;
constexpr int kAttrNotContentIndexed = 0x2000;
constexpr int kAttrEncrypted = 0x4000;
constexpr int kAttrIntegrityStream = 0x8000;
constexpr int kAttrNoScrubData = 0x20000;
constexpr int kAttrRecallOnOpen = 0x40000;
constexpr int kAttrPinned = 0x80000;
constexpr int kAttrUnpinned = 0x100000;
constexpr int kAttrRecallOnDataAccess = 0x400000;

constexpr int kStorageOnlyBits = kAttrSparse | kAttrCompressed | kAttrNotContentIndexed |
                                 kAttrEncrypted | kAttrIntegrityStream | kAttrNoScrubData |
                                 kAttrPinned | kAttrUnpinned;
constexpr int kOnlineOnlyBits = kAttrOffline | kAttrRecallOnOpen | kAttrRecallOnDataAccess;

// The word a pass compares for a file of attribute word `word`: without the
// storage-only bits; nothing for a file whose data is only online.
constexpr std::optional<int> pass_word(int word) {
  if ((word & kOnlineOnlyBits) != 0) return std::nullopt;
  return word & ~kStorageOnlyBits;
}

}  // namespace tolvi
