// The settings file: the nine keys, their conversions and defaults, and the
// profile file's own rules.
#include "startup/settings_file.h"

#include <gtest/gtest.h>

#include "startup/settings_keys.h"
#include "startup/settings_number.h"
#include "test_services.h"

namespace tolvi {
namespace {

// A folder of the in-memory file system, with the settings file's services.
class IniFolder {
 public:
  std::string path() const { return "/work"; }
  std::string file(const std::string& name) const { return path() + "/" + name; }
  // Puts the bytes straight into the file system without going through Write_Ini, so a test
  // controls encoding and line ends exactly. The default content serves files that only have to
  // exist.
  std::string write(const std::string& name, const std::string& bytes = "x",
                    int attributes = kAttrArchive) {
    files.add(file(name), attributes, bytes);
    return file(name);
  }
  std::string read(const std::string& name) const { return files.contents(file(name)); }
  IniFile ini(const std::string& name = "Tolvi.ini") { return {file(name), files, encoding}; }

  testing::MemoryFiles files;
  testing::TableEncoding encoding;
};

// Starts from a fresh Settings on each call, so nothing carries over between two loads in one
// test. The file system is passed as well because the folder named in the file is checked and
// scanned.
Settings load(IniFolder& dir) {
  Settings settings;
  Load_Settings(settings, dir.ini(), dir.files);
  return settings;
}

// Ends with a line break, so a test can append further keys to the same section.
std::string ini_with(const std::string& key, const std::string& value) {
  return "[Section]\n" + key + "=" + value + "\n";
}

// These defaults belong to a missing file only. In a file that exists, an unreadable size gives 0,
// not the 2 expected here.
TEST(LoadSettings, NoFileGivesTheDefaults) {
  IniFolder dir;
  const Settings s = load(dir);
  EXPECT_EQ(s.Kind_On, (std::array<int16_t, 4>{1, 1, 1, 1}));
  EXPECT_EQ(s.Img_Dir, "");
  EXPECT_EQ(s.Order_Mode, 0);
  EXPECT_EQ(s.Size_Mode, 2);
  EXPECT_EQ(s.Back_Color, 0);
  EXPECT_EQ(s.Interval_Sec, 10);
}

// The key is a plain pointer, so whatever string it points into must outlive the table.
struct ValueCase {
  const char* key;
  const char* text;
  int expected;  // the field's value after loading into a record of zeros
};

// Any key other than the three named falls through to Kind_On[0]. Of the kind keys, therefore,
// only kind_key(0) may be used in the table.
int16_t field_of(const Settings& s, const std::string& key) {
  if (key == kKeyOrder) return s.Order_Mode;
  if (key == kKeySize) return s.Size_Mode;
  if (key == kKeyInterval) return s.Interval_Sec;
  return s.Kind_On[0];
}

// The 16-bit range applies to the converted number, not to the text. 32767.9 floors to 32767 and
// is kept, while -32768.5 floors to -32769 and is refused. For the interval, 32767.5 rounds to the
// even 32768, one too many, so the field keeps its 0.
TEST(LoadSettings, ConvertsEachValueAsItsKeySays) {
  // Held in a named string so that the c_str() pointers in the table stay valid through the loop.
  const std::string kind0 = kind_key(0);
  const ValueCase cases[] = {
      {kKeySize, "2.7", 2},          {kKeySize, "-0.5", -1},         // floor
      {kKeyInterval, "10.5", 10},    {kKeyInterval, "11.5", 12},     // halves to even
      {kKeyInterval, "12.5001", 13}, {kKeyInterval, "500", 500},     // no range of its own
      {kKeySize, "abc", 0},          {kKeySize, "7", 7},             // unreadable keeps 0
      {kKeySize, " 3 ", 3},          {kKeySize, "1e1", 10},          // blanks, exponent
      {kKeySize, "0x10", 0},         {kKeySize, "2 3", 0},           // not decimal numbers
      {kKeyOrder, "40000", 0},       {kKeyOrder, "32767.9", 32767},  // 16-bit range
      {kKeyOrder, "-32768", -32768}, {kKeyOrder, "-32768.5", 0},
      {kKeyInterval, "32767.5", 0},  {kind0.c_str(), "2", 2},
      {kind0.c_str(), "-1", -1},     {kind0.c_str(), "1.9", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.text);
    IniFolder dir;
    dir.write("Tolvi.ini", ini_with(c.key, c.text));
    EXPECT_EQ(field_of(load(dir), c.key), c.expected);
  }
}

// Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. Both ends of the 32-bit range
// are accepted, and one past the top leaves 0 instead of wrapping to a negative number.
TEST(LoadSettings, ColourIsTheNearest32BitNumber) {
  const std::pair<const char*, int32_t> cases[] = {
      {" 16777215", 16777215},   {"2.5", 2},        {"3.5", 4},  {"-2147483648", INT32_MIN},
      {"2147483647", INT32_MAX}, {"2147483648", 0}, {"blue", 0},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    IniFolder dir;
    dir.write("Tolvi.ini", ini_with(kKeyColor, text));
    EXPECT_EQ(load(dir).Back_Color, expected);
  }
}

// The bad size stands first in the file, so a load that gave up at the first failure would miss
// the three values after it.
TEST(LoadSettings, AnUnreadableKeyDoesNotStopTheOthers) {
  IniFolder dir;
  dir.write("Tolvi.ini", "[Section]\n画像のｻｲｽﾞ=abc\nｲﾝﾀｰﾊﾞﾙ=30\n背景色=255\n画像処理方法=1\n");
  const Settings s = load(dir);
  EXPECT_EQ(s.Size_Mode, 0);
  EXPECT_EQ(s.Interval_Sec, 30);
  EXPECT_EQ(s.Back_Color, 255);
  EXPECT_EQ(s.Order_Mode, 1);
}

TEST(LoadSettings, AMissingFolderIsEmptiedAndAnExistingOneIsScanned) {
  IniFolder dir;
  dir.write("p.gif");
  // Nothing is stored under this path, so the folder does not exist and the setting must come back
  // empty.
  dir.write("Tolvi.ini", ini_with(kKeyFolder, dir.file("gone")));
  EXPECT_EQ(load(dir).Img_Dir, "");

  dir.write("Tolvi.ini", ini_with(kKeyFolder, dir.path()) + "画像種類_0=0\n");
  const Settings s = load(dir);
  EXPECT_EQ(s.Img_Dir, dir.path());
  // The settings file lies in the same folder, yet the count is 1, so the scan takes up the
  // picture alone. File_List is read from index 1.
  ASSERT_EQ(s.File_Count, 1);
  EXPECT_EQ(s.File_List[1], dir.file("p.gif"));
  EXPECT_EQ(s.Kind_On[0], 0);
}

// Saves and loads through the same file, and looks at the raw text in between, so that a mistake
// made alike in writing and reading would still show.
TEST(SettingsFile, TheWrittenValuesReadBackUnchanged) {
  IniFolder dir;
  Settings chosen;
  chosen.Order_Mode = 1;
  chosen.Size_Mode = 3;
  chosen.Kind_On = {1, 0, -1, 2};
  // Colour and interval are separate arguments: the values that come back below are these, not the
  // ones held in chosen.
  EXPECT_TRUE(Save_Settings(dir.path(), chosen, 16777215, 60, dir.ini()).ok);
  const std::string text = dir.read("Tolvi.ini");
  EXPECT_NE(text.find("画像処理方法= 1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("画像種類_2=-1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("背景色= 16777215\n"), std::string::npos) << text;
  // "[Section]\n" is 10 bytes long, so the folder key must follow the header directly.
  EXPECT_EQ(text.find("画像のﾌｫﾙﾀﾞ"), text.find("[Section]\n") + 10);  // the table's order

  const Settings s = load(dir);
  EXPECT_EQ(s.Img_Dir, dir.path());
  EXPECT_EQ(s.Order_Mode, 1);
  EXPECT_EQ(s.Size_Mode, 3);
  EXPECT_EQ(s.Kind_On, chosen.Kind_On);
  EXPECT_EQ(s.Back_Color, 16777215);
  EXPECT_EQ(s.Interval_Sec, 60);
}

// A number that is not negative gets a blank where the minus would stand, zero included. Reading
// drops the blank again, so " 3" comes back as "3".
TEST(SettingsFile, NumbersAreWrittenWithABlankOrAMinus) {
  EXPECT_EQ(ini_number(1), " 1");
  EXPECT_EQ(ini_number(0), " 0");
  EXPECT_EQ(ini_number(-5), "-5");
  EXPECT_EQ(ini_number(16777215), " 16777215");
}

// The limit counts UTF-8 bytes, not characters. あ takes 3 of them, which leaves room for 252 of
// the 253 b's: 3 + 252 = 255.
TEST(ReadIni, CutsAValueTo255BytesOnACharacterBoundary) {
  IniFolder dir;
  const std::string ascii(300, 'a');
  const std::string japanese = "あ" + std::string(253, 'b') + "い";  // い would end at byte 259
  dir.write("Tolvi.ini", "[S]\na=" + ascii + "\nj=" + japanese + "\n");
  EXPECT_EQ(Read_Ini("S", "a", dir.ini()), std::string(255, 'a'));
  EXPECT_EQ(Read_Ini("S", "j", dir.ini()), "あ" + std::string(252, 'b'));
}

// A key of the same name in another section must not answer: k=1 stands under [Other], while
// [Section] has k with an empty value. The last line shows that section and key names match
// regardless of case.
TEST(ReadIni, MissingFileSectionOrKeyReadsEmpty) {
  IniFolder dir;
  EXPECT_EQ(Read_Ini("Section", "k", dir.ini("none.ini")), "");
  dir.write("Tolvi.ini", "[Other]\nk=1\n[Section]\nj=2\nk=\n");
  EXPECT_EQ(Read_Ini("Section", "k", dir.ini()), "");
  EXPECT_EQ(Read_Ini("Nowhere", "k", dir.ini()), "");
  EXPECT_EQ(Read_Ini("other", "K", dir.ini()), "1");
}

TEST(ReadIni, AFileInCodePage932IsRead) {
  IniFolder dir;
  // "[Section]\n画像のﾌｫﾙﾀﾞ=/写真\n" in code page 932 (half-width katakana are one byte).
  const std::string cp932 =
      "[Section]\r\n\x89\xe6\x91\x9c\x82\xcc\xcc\xab\xd9\xc0\xde=/\x8e\xca\x90\x5e\r\n";
  dir.write("Tolvi.ini", cp932);
  // The key asked for is UTF-8 while the file's bytes are not, so the match depends on decoding
  // the line first. The value is handed back in UTF-8 as well.
  EXPECT_EQ(Read_Ini(kIniSection, kKeyFolder, dir.ini()), "/写真");

  // Writing turns the whole file into UTF-8 and keeps its line ends.
  Write_Ini(kIniSection, kKeySize, " 2", dir.ini());
  EXPECT_EQ(dir.read("Tolvi.ini"), "[Section]\r\n画像のﾌｫﾙﾀﾞ=/写真\r\n画像のｻｲｽﾞ= 2\r\n");
}

// The byte \xff is valid in neither encoding, so no case decodes as a whole. The tests require the
// damage to stay within one line: a stray byte after the last line break forms a line of its own,
// and both keys are still read.
TEST(ReadIni, AnUndecodableByteSpoilsOnlyItsOwnLine) {
  // "[Section]\n画像のﾌｫﾙﾀﾞ=/写真\n画像のｻｲｽﾞ= 3\n" in code page 932, and in UTF-8.
  const std::string folder = "\x89\xe6\x91\x9c\x82\xcc\xcc\xab\xd9\xc0\xde=/\x8e\xca\x90\x5e";
  const std::string size = "\x89\xe6\x91\x9c\x82\xcc\xbb\xb2\xbd\xde= 3";
  const std::string utf8 = "[Section]\n画像のﾌｫﾙﾀﾞ=/写真\n画像のｻｲｽﾞ= 3\n";
  struct Case {
    const char* name;
    std::string bytes;
    std::string folder, size;  // as read (a UTF-8 line keeps its stray byte)
  };
  // A spoiled line keeps its raw bytes. In code page 932 its key then no longer equals the UTF-8
  // key, so the size reads empty. In a UTF-8 file the key still matches, and the stray byte shows
  // up at the end of the value.
  const Case cases[] = {
      {"code page 932, a stray last byte", "[Section]\r\n" + folder + "\r\n" + size + "\r\n\xff",
       "/写真", "3"},
      {"code page 932, a stray byte in one line",
       "[Section]\r\n" + folder + "\r\n" + size + "\xff\r\n", "/写真", ""},
      {"UTF-8, a stray last byte", utf8 + "\xff", "/写真", "3"},
      {"UTF-8, a stray byte in one line", "[Section]\n画像のﾌｫﾙﾀﾞ=/写真\xff\n画像のｻｲｽﾞ= 3\n",
       "/写真\xff", "3"},
      {"UTF-8 with its mark, a stray byte", "\xEF\xBB\xBF" + utf8 + "\x81\n", "/写真", "3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IniFolder dir;
    dir.write("Tolvi.ini", c.bytes);
    EXPECT_EQ(Read_Ini(kIniSection, kKeyFolder, dir.ini()), c.folder);
    EXPECT_EQ(Read_Ini(kIniSection, kKeySize, dir.ini()), c.size);
  }
  // A write keeps the spoiled line byte for byte and the others decoded.
  IniFolder dir;
  dir.write("Tolvi.ini", "[Section]\r\n" + folder + "\r\n" + size + "\xff\r\n");
  Write_Ini(kIniSection, kKeyOrder, " 1", dir.ini());
  // The result holds two encodings side by side: the folder line and the new key in UTF-8, the
  // size line still in its old bytes.
  EXPECT_EQ(dir.read("Tolvi.ini"),
            "[Section]\r\n画像のﾌｫﾙﾀﾞ=/写真\r\n" + size + "\xff\r\n画像処理方法= 1\r\n");
}

// The name line cannot be decoded, but the plain ASCII header [Section] is still found, and the
// new key goes below it. As that section is the last, the expected text is the old bytes plus one
// line.
TEST(WriteIni, KeepsAFileInNeitherEncodingByteForByte) {
  IniFolder dir;
  const std::string odd = "[Other]\nname=\x81\xff\n[Section]\n";  // \x81\xff is no code page 932
  dir.write("Tolvi.ini", odd);
  Write_Ini("Section", "k", "v", dir.ini());
  EXPECT_EQ(dir.read("Tolvi.ini"), odd + "k=v\n");
}

// Three kinds of write: "size" replaces the line SIZE = 9 whole, with the caller's spelling of the
// key; "new" goes after the section's last key and before the blank line that follows it; "Added"
// has no section yet and gets one at the end. The header "[ section ]" matches in spite of its
// blanks and case, and is left as written.
TEST(WriteIni, KeepsTheRestOfTheFile) {
  IniFolder dir;
  dir.write("Tolvi.ini",
            "; made by hand\n[Other]\nx = 1\n\n[ section ]\n; size\nSIZE = 9\nkeep=yes\n\n"
            "[Last]\ny=2\n");
  Write_Ini("Section", "size", " 3", dir.ini());
  Write_Ini("Section", "new", "v", dir.ini());
  Write_Ini("Added", "k", "w", dir.ini());
  EXPECT_EQ(dir.read("Tolvi.ini"),
            "; made by hand\n[Other]\nx = 1\n\n[ section ]\n; size\nsize= 3\nkeep=yes\nnew=v\n\n"
            "[Last]\ny=2\n[Added]\nk=w\n");
  EXPECT_EQ(Read_Ini("SECTION", "Size", dir.ini()), "3");
}

TEST(WriteIni, AFileThatCannotBeWrittenIsLeftAndTheFailureReported) {
  IniFolder dir;
  dir.write("plain");
  // The parent of this path is a plain file, so creating the settings file there has to fail, and
  // the file system's own message must reach the caller.
  const IniFile ini = dir.ini("plain/Tolvi.ini");  // its folder is a file
  const FileWriteResult one = Write_Ini("Section", "k", "v", ini);
  EXPECT_FALSE(one.ok);
  EXPECT_EQ(one.error, "Not a directory");
  EXPECT_FALSE(Save_Settings("/x", Settings{}, 0, 10, ini).ok);
  EXPECT_EQ(Read_Ini("Section", "k", ini), "");
  EXPECT_EQ(dir.read("plain"), "x");

  // Makes replacements fail, while dir.write on the next line still works because it adds the file
  // directly. The old content must survive the failed save.
  dir.files.fail_writes("Read-only file system");
  dir.write("Tolvi.ini", "[Section]\nk=1\n");
  EXPECT_EQ(Save_Settings("/x", Settings{}, 0, 10, dir.ini()).error, "Read-only file system");
  EXPECT_EQ(dir.read("Tolvi.ini"), "[Section]\nk=1\n");
}

// The break becomes a blank. Left in, it would put "break" on a line of its own, where text such
// as "x=1" would be read as another key.
TEST(WriteIni, ABreakInAValueDoesNotStartANewKey) {
  IniFolder dir;
  dir.write("Tolvi.ini", "[Section]\nk=1\n");
  Write_Ini("Section", "k", "2", dir.ini());
  Write_Ini("Section", "k", "line\nbreak", dir.ini());
  EXPECT_EQ(dir.read("Tolvi.ini"), "[Section]\nk=line break\n");
}

// Mixes all three line ends, an empty line made by two carriage returns, and a last line with no
// end. If a lone carriage return did not count, the size key would be part of the header line.
TEST(ReadIni, ALoneCarriageReturnEndsALineAsCrLfAndLfDo) {
  IniFolder dir;
  dir.write("Tolvi.ini", "[Section]\r画像のｻｲｽﾞ=3\r\nｲﾝﾀｰﾊﾞﾙ=30\n背景色=255\r\r画像処理方法=1");
  const Settings s = load(dir);
  EXPECT_EQ(s.Size_Mode, 3);
  EXPECT_EQ(s.Interval_Sec, 30);
  EXPECT_EQ(s.Back_Color, 255);
  EXPECT_EQ(s.Order_Mode, 1);
  // A write keeps the line end that the file starts with.
  dir.write("Tolvi.ini", "[Section]\rk=1\r");
  Write_Ini(kIniSection, "j", "2", dir.ini());
  EXPECT_EQ(dir.read("Tolvi.ini"), "[Section]\rk=1\rj=2\r");
}

// The nine writes of the dialog's confirm action, one replacement of the file each.
void nine_writes(const std::string& folder, const Settings& s, int32_t color, int interval,
                 const IniFile& file) {
  // New keys are appended in the order of writing, so this order must equal the one Save_Settings
  // uses, or the byte comparison fails.
  Write_Ini(kIniSection, kKeyFolder, folder, file);
  Write_Ini(kIniSection, kKeyOrder, ini_number(s.Order_Mode), file);
  Write_Ini(kIniSection, kKeySize, ini_number(s.Size_Mode), file);
  for (int i = 0; i < 4; ++i) Write_Ini(kIniSection, kind_key(i), ini_number(s.Kind_On[i]), file);
  Write_Ini(kIniSection, kKeyColor, ini_number(color), file);
  Write_Ini(kIniSection, kKeyInterval, ini_number(interval), file);
}

// Two folders start from the same bytes: one is saved in a single step, the other key by key.
// Equal results mean that the single step follows every rule of Write_Ini on encoding, line ends,
// sections and breaks in values.
TEST(SaveSettings, OneReplacementGivesTheBytesOfNineKeyByKeyWrites) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"no file", std::nullopt},
      {"empty", ""},
      {"other sections, comments, CR LF",
       "; mine\r\n[Other]\r\nx=1\r\n[section]\r\nｲﾝﾀｰﾊﾞﾙ=45\r\nkeep=1\r\n\r\n[Last]\r\n"},
      {"code page 932", "[Section]\r\n\x89\xe6\x91\x9c\x82\xcc\xcc\xab\xd9\xc0\xde=/a\r\n"},
      {"byte order mark", "\xEF\xBB\xBF[Section]\n画像のｻｲｽﾞ=1\n"},
      {"neither encoding", "[Other]\nname=\x81\xff\n"},
      {"lone CR", "[Section]\r背景色=9\r"},
  };
  Settings chosen;
  chosen.Order_Mode = 1;
  chosen.Size_Mode = 3;
  chosen.Kind_On = {1, 0, -1, 2};
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    IniFolder one, nine;
    // "no file" and "empty" are separate cases: the first leaves the file absent, the second
    // creates it with no bytes.
    if (bytes) {
      one.write("Tolvi.ini", *bytes);
      nine.write("Tolvi.ini", *bytes);
    }
    // Only the difference counts, so whatever the setup did to the counter does not matter.
    const int writes_before = one.files.replacements;
    EXPECT_TRUE(Save_Settings("/写真\nx", chosen, 16777215, 35, one.ini()).ok);
    EXPECT_EQ(one.files.replacements - writes_before, 1);
    nine_writes("/写真\nx", chosen, 16777215, 35, nine.ini());
    EXPECT_EQ(one.read("Tolvi.ini"), nine.read("Tolvi.ini"));
  }
}

// Digits and exponent must be weighed together. With 400 zeros after the point, the 1 stands for
// 1e-401: e+10 makes it 1e-391, too small for a double and so zero, but e+100 makes it 1e-301, a
// normal number. Likewise 1 with 400 zeros is 1e400: e-10 leaves 1e390, too large, and e-100 gives
// 1e300.
TEST(SettingsNumber, TooCloseToZeroIsZeroAndTooLargeIsNoNumber) {
  const std::string zeros(400, '0');
  const std::pair<std::string, std::optional<double>> cases[] = {
      {"1e-400", 0.0},
      {"-1e-400", 0.0},
      {"0." + zeros + "1e+10", 0.0},
      {"0." + zeros + "1e+100", 1e-301},
      {"1e400", std::nullopt},
      {"-1e400", std::nullopt},
      {"1" + zeros + "e-10", std::nullopt},
      {"1" + zeros + "e-100", 1e300},
  };
  for (const auto& [text, value] : cases) {
    // Some of these texts are over 400 characters long, so the trace shows the first 12.
    SCOPED_TRACE(text.substr(0, 12));
    const std::optional<double> parsed = parse_decimal(text);
    // Has to stop the test on a mismatch, since the comparison below dereferences parsed.
    ASSERT_EQ(parsed.has_value(), value.has_value());
    if (value) {
      EXPECT_DOUBLE_EQ(*parsed, *value);
    }
  }
  EXPECT_EQ(floor_int16("1e-400"), 0);
  EXPECT_EQ(nearest_int16(" -1e-400 "), 0);
}

}  // namespace
}  // namespace tolvi
