// The payload archive: what the package writer makes, the reader accepts
// byte for byte, and every damaged or odd archive is answered as it must be.
#include <gtest/gtest.h>

#include <functional>

#include "InstallerTestSupport.h"
#include "LzmaAlone.h"
#include "PayloadArchive.h"

namespace {

using trvinst::Boxes;

// Reads a little-endian value, so the bytes 83 52 34 03 give 0x03345283. Each char passes through
// uint8_t because a signed char of 0x80 or more would spread its sign over the higher bytes, and
// the top byte is widened to uint32_t so that its shift stays unsigned. The caller keeps at + 3
// inside the string.
uint32_t U32(const std::string& a, size_t at) {
  return uint8_t(a[at]) | uint8_t(a[at + 1]) << 8 | uint8_t(a[at + 2]) << 16 |
         uint32_t(uint8_t(a[at + 3])) << 24;
}
// Writes the low byte first, the form U32 reads back. It touches no checksum, so a test that wants
// the archive to pass the sums must redo them afterwards.
void SetU32(std::string& a, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) a[at + i] = char(v >> (8 * i));
}
// The trailer is the last 24 bytes: word sum at +0, signed byte sum of bytes 8 to 23 at +4,
// directory offset at +8, entry count at +12 and the two magics at +16 and +20. An archive shorter
// than 24 bytes would make the subtraction wrap.
size_t Trailer(const std::string& a) { return a.size() - 24; }
size_t Directory(const std::string& a) { return U32(a, Trailer(a) + 8); }
// Offset of the n-th directory record.
size_t Record(const std::string& a, int n) {
  // Records vary in length, so the n-th is reached by walking from the first. A record has 17
  // fixed bytes (data offset, stored size, real size, byte sum, name length) and then the name,
  // whose length counts its final zero: "setup.dat" has length 10, so its record takes 27 bytes. n
  // is not checked against the entry count.
  size_t at = Directory(a);
  for (int i = 0; i < n; ++i) at += 17 + uint8_t(a[at + 16]);
  return at;
}
// Re-adds the byte sum of entry n after its stored bytes were changed.
void FixByteSum(std::string& a, int n) {
  // Offset and stored size are taken from the record, so a test that changes the size must do that
  // first. The new sum is itself inside the region the word sum covers, which is why SealPayload
  // has to follow this call and not precede it.
  size_t r = Record(a, n);
  uint32_t sum = 0;
  for (uint32_t i = 0; i < U32(a, r + 4); ++i) sum += uint8_t(a[U32(a, r) + i]);
  SetU32(a, r + 12, sum);
}

std::string Archive(const std::vector<std::pair<std::string, std::string>>& entries) {
  PayloadWriter w;
  // EXPECT and not ASSERT, since the fatal form needs a function returning void.
  for (const auto& e : entries) EXPECT_TRUE(w.AddBytes(e.first.c_str(), e.second));
  return w.Build();
}

TEST(PayloadWriter, WritesTheLayoutByteForByte) {
  // Every seventh byte is replaced by the low byte of its index, so the data is not one plain run
  // and an error in position shows up in the comparison after extraction.
  std::string data(100000, 'x');
  for (size_t i = 0; i < data.size(); i += 7) data[i] = char(i);
  std::string a = Archive({{"setup.dat", "hello"}, {"bin\\big.bin", data}});
  EXPECT_EQ(a.substr(0, 128), std::string(128, '\0'));
  size_t t = Trailer(a);
  EXPECT_EQ(U32(a, t + 12), 2u);
  EXPECT_EQ(U32(a, t + 16), 0x03345283u);
  EXPECT_EQ(U32(a, t + 20), 0x0EFFF343u);
  // The bytes are added as signed values: 0xFF counts as -1. The first magic alone gives -125 + 82
  // + 52 + 3 = 12.
  int32_t signedSum = 0;
  for (int i = 8; i < 24; ++i) signedSum += int8_t(a[t + i]);
  EXPECT_EQ(U32(a, t + 4), uint32_t(signedSum));
  // Whole words are added first, then the bytes left over when the trailer does not start on a
  // multiple of 4; with t = 130 the bytes 128 and 129 are added singly. A result of 0 is stored as
  // 1.
  uint32_t words = 0;
  for (size_t i = 0; i + 4 <= t; i += 4) words += U32(a, i);
  for (size_t i = t / 4 * 4; i < t; ++i) words += uint8_t(a[i]);
  EXPECT_EQ(U32(a, t), words ? words : 1u);
  // The first entry's data starts right after the zero bytes; every stream
  // is LZMA-alone with the real size and properties 0x5D, 8 MiB.
  size_t r0 = Record(a, 0), r1 = Record(a, 1);
  EXPECT_EQ(U32(a, r0), 128u);
  EXPECT_EQ(U32(a, r1), 128u + U32(a, r0 + 4));
  EXPECT_EQ(U32(a, r1 + 8), data.size());
  EXPECT_EQ(std::string(&a[r1 + 17]), "bin\\big.bin");
  // 11 characters and the final zero.
  EXPECT_EQ(uint8_t(a[r1 + 16]), 12);
  // The 13-byte stream header is one properties byte, four bytes of dictionary size and eight of
  // unpacked size, so +5 and +9 are the low and high halves of that size.
  size_t s1 = U32(a, r1);
  EXPECT_EQ(uint8_t(a[s1]), 0x5D);
  EXPECT_EQ(U32(a, s1 + 1), 8u << 20);
  EXPECT_EQ(U32(a, s1 + 5), data.size());
  EXPECT_EQ(U32(a, s1 + 9), 0u);

  // Stands before the reader because the reader may show a box while it is being constructed.
  Boxes boxes;
  PayloadArchive reader(a.data(), uint32_t(a.size()));
  ASSERT_EQ(reader.GetCount(), 2);
  trvtest::ScratchDir dir;
  // The case differs from the stored name on purpose; the lookup must still find it.
  ASSERT_TRUE(reader.Extract(L"BIN\\Big.bin", (dir / L"out.bin").c_str()));
  EXPECT_EQ(trvtest::ReadBytes(dir / L"out.bin"), data);
  EXPECT_EQ(reader.EntryName(0), L"setup.dat");
  EXPECT_TRUE(reader.EntryName(2).IsEmpty());
  EXPECT_TRUE(boxes.shown.empty()) << boxes.All();
}

// One mutated archive: what the reader lists, what it extracts of
// "setup.dat", and the message it gives.
struct Mutation {
  const char* name;
  std::function<void(std::string&)> change;
  // 0 means the archive was refused as a whole; damage inside one entry leaves the list intact and
  // shows only on extraction.
  int listed;              // entries the reader lists
  bool extracts;           // "setup.dat" comes out
  const char* content;     // ... with this content
  const wchar_t* message;  // a box containing this text, or null for none
};

TEST(PayloadArchive, MutatedArchivesAreAnsweredAsTheyMustBe) {
  // "setup.dat" comes first, so its stream starts at offset 128 and its record is number 0; the
  // fixed offsets in the cases rely on this. Offset 140 is the last byte of its stream header.
  auto base = [] { return Archive({{"setup.dat", "script"}, {"other", "x"}}); };
  // A wrong magic or trailer sum is refused without a box, a wrong word sum with the "corrupted"
  // one. SealPayload alone leaves the entry's byte sum stale, so extraction fails silently; with
  // FixByteSum as well, the damage reaches the decoder, which reports "unable to read". Setting
  // byte 128 + 9 to 1 adds 2^32 to the unpacked size, making it 4294967302 for the 6 bytes of
  // "script". Properties run up to (4 * 5 + 4) * 9 + 8 = 224, so 225 is the first invalid value.
  const Mutation cases[] = {
      {"intact", [](std::string&) {}, 2, true, "script", nullptr},
      {"flipped data byte", [](std::string& a) { a[130] ^= 0x40; }, 0, false, nullptr,
       L"This installation is corrupted"},
      {"flipped data byte, checksums redone", [](std::string& a) { a[140] ^= 0x40; SealPayload(a); },
       2, false, nullptr, nullptr},
      {"flipped byte before the trailer", [](std::string& a) { a[Trailer(a) - 1] ^= 1; }, 0, false,
       nullptr, L"This installation is corrupted"},
      {"flipped leading zero byte", [](std::string& a) { a[5] = 1; }, 0, false, nullptr,
       L"This installation is corrupted"},
      {"bad first magic", [](std::string& a) { a[Trailer(a) + 16] ^= 1; SealPayload(a); }, 0, false,
       nullptr, nullptr},
      {"bad second magic", [](std::string& a) { a[Trailer(a) + 23] ^= 1; SealPayload(a); }, 0,
       false, nullptr, nullptr},
      {"trailer sum off by one",
       [](std::string& a) { SetU32(a, Trailer(a) + 4, U32(a, Trailer(a) + 4) + 1); }, 0, false,
       nullptr, nullptr},
      {"trailer sum of unsigned bytes",
       [](std::string& a) {
         // Three magic bytes (0x83, 0xF3, 0xFF) are negative when signed, so the magics alone make
         // this sum 768 larger than the right one: 847 against 79.
         uint32_t sum = 0;
         for (int i = 8; i < 24; ++i) sum += uint8_t(a[Trailer(a) + i]);
         SetU32(a, Trailer(a) + 4, sum);
       },
       0, false, nullptr, nullptr},
      {"directory offset past the end",
       [](std::string& a) { SetU32(a, Trailer(a) + 8, 0x7FFFFFF0); SealPayload(a); }, 0, false,
       nullptr, L"This installation is corrupted"},
      {"stored size 0", [](std::string& a) { SetU32(a, Record(a, 0) + 4, 0); SealPayload(a); }, 2,
       false, nullptr, nullptr},
      {"stored size 0xFFFFFFFF",
       [](std::string& a) { SetU32(a, Record(a, 0) + 4, 0xFFFFFFFF); SealPayload(a); }, 2, false,
       nullptr, nullptr},
      {"stream without stored size",
       [](std::string& a) { SetU32(a, 128 + 5, 0xFFFFFFFF); FixByteSum(a, 0); SealPayload(a); }, 2,
       false, nullptr, L"unable to read"},
      {"stream of 4 GiB", [](std::string& a) { a[128 + 9] = 1; FixByteSum(a, 0); SealPayload(a); },
       2, false, nullptr, L"unable to read"},
      {"properties byte 225", [](std::string& a) { a[128] = char(225); FixByteSum(a, 0); SealPayload(a); },
       2, false, nullptr, L"unable to read"},
      {"duplicate names: the last one's content remains",
       [](std::string& a) { a = Archive({{"setup.dat", "first"}, {"setup.dat", "second"}}); }, 2, true,
       "second", nullptr},
      {"upper-case name", [](std::string& a) { a = Archive({{"SETUP.DAT", "script"}}); }, 1, true, "script",
       nullptr},
      {"checksum 1 with sum 0",
       [](std::string& a) {
         // The leading bytes, which nothing reads, bring the word sum to 0.
         uint32_t sum = 0;
         for (size_t i = 0; i + 4 <= Trailer(a); i += 4) sum += U32(a, i);
         for (size_t i = Trailer(a) / 4 * 4; i < Trailer(a); ++i) sum += uint8_t(a[i]);
         // The first word was 0 and so added nothing to sum; its negative brings the total to 0
         // modulo 2^32, as 5 would need 0xFFFFFFFB. The checksum field lies outside both sums, so
         // it can be set afterwards without sealing again.
         SetU32(a, 0, 0u - sum);
         SetU32(a, Trailer(a), 1);
       },
       2, true, "script", nullptr},
      {"checksum 0 with sum 0",
       [](std::string& a) {
         uint32_t sum = 0;
         for (size_t i = 0; i + 4 <= Trailer(a); i += 4) sum += U32(a, i);
         for (size_t i = Trailer(a) / 4 * 4; i < Trailer(a); ++i) sum += uint8_t(a[i]);
         SetU32(a, 0, 0u - sum);
         // Here the stored value equals the computed sum and must still be refused, because a sum
         // of 0 is written as 1.
         SetU32(a, Trailer(a), 0);
       },
       0, false, nullptr, L"This installation is corrupted"},
      {"truncated stream", [](std::string& a) {
         // The differing "tail" after the long run makes the end of the stream matter; the header
         // still promises 5004 bytes when the stored size is cut.
         std::string b = Archive({{"setup.dat", std::string(5000, 'q') + "tail"}});
         size_t r = Record(b, 0);
         SetU32(b, r + 4, U32(b, r + 4) - 3);  // the last bytes are not part of it
         // Summed over the shortened size, then sealed, so that only the decoder can notice the
         // missing bytes.
         FixByteSum(b, 0);
         SealPayload(b);
         a = b;
       }, 1, false, nullptr, L"unable to read"},
  };
  for (const Mutation& m : cases) {
    SCOPED_TRACE(m.name);
    std::string a = base();
    m.change(a);
    // Boxes and folder are new for each case, so neither a message nor a file of an earlier case
    // can satisfy a later one.
    Boxes boxes;
    trvtest::ScratchDir dir;
    PayloadArchive reader(a.data(), uint32_t(a.size()));
    EXPECT_EQ(reader.GetCount(), m.listed);
    // Also tried when nothing is listed: it must then return false.
    EXPECT_EQ(reader.Extract(L"setup.dat", (dir / L"setup.dat").c_str()), m.extracts);
    if (m.content)
      EXPECT_EQ(trvtest::ReadBytes(dir / L"setup.dat"), m.content);
    else
      EXPECT_FALSE(trvtest::FileExists(dir / L"setup.dat"));
    if (m.message) {
      EXPECT_TRUE(boxes.AnyContains(m.message)) << boxes.All();
    } else {
      EXPECT_TRUE(boxes.shown.empty()) << boxes.All();
    }
  }
}

TEST(PayloadArchive, NamesAreMatchedWithoutCaseAndDuplicatesUnpackInTurn) {
  std::string a = Archive({{"SETUP.DAT", "first"}, {"Setup.Dat", "second"}});
  Boxes boxes;
  PayloadArchive reader(a.data(), uint32_t(a.size()));
  PayloadEntry found;
  // Find stops at the first match and keeps the stored spelling, while Extract below writes each
  // match over the one before, so the two answer with different entries.
  ASSERT_TRUE(reader.Find(L"setup.dat", &found));
  EXPECT_STREQ(found.name, "SETUP.DAT");
  EXPECT_EQ(found.size, 5u);
  // A mere prefix is no match, and a failed search clears the entry the previous one filled.
  EXPECT_FALSE(reader.Find(L"setup.da", &found));
  EXPECT_EQ(found.size, 0u);
  trvtest::ScratchDir dir;
  ASSERT_TRUE(reader.Extract(L"setup.dat", (dir / L"s").c_str()));
  EXPECT_EQ(trvtest::ReadBytes(dir / L"s"), "second");
}

TEST(PayloadArchive, ChecksumOneWithZeroSumIsAccepted) {
  // No entries: the bytes before the trailer are 128 zeros, whose sum 0 is
  // stored as 1.
  std::string a = Archive({});
  EXPECT_EQ(U32(a, Trailer(a)), 1u);
  Boxes boxes;
  PayloadArchive reader(a.data(), uint32_t(a.size()));
  EXPECT_EQ(reader.GetCount(), 0);
  EXPECT_TRUE(boxes.shown.empty()) << boxes.All();
  // A stored 0 is no checksum the writer can make.
  SetU32(a, Trailer(a), 0);
  // No box had been shown up to here, so the one checked next comes from this reader.
  PayloadArchive zero(a.data(), uint32_t(a.size()));
  EXPECT_TRUE(boxes.AnyContains(L"corrupted"));
}

TEST(LzmaAlone, MissingSourceIsAFailureAndCreatesNothing) {
  Boxes boxes;
  trvtest::ScratchDir dir;
  EXPECT_FALSE(DecodeLzmaAloneFile((dir / L"absent.lzma").c_str(), (dir / L"out").c_str()));
  EXPECT_FALSE(trvtest::FileExists(dir / L"out"));
  // Fatal, because the lines below index the first box.
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_NE(boxes.shown[0].text.find(L"unable to read"), std::wstring::npos);
  EXPECT_EQ(boxes.shown[0].style & MB_ICONMASK, MB_ICONERROR);
}

TEST(LzmaAlone, EmptyEntryRoundTrips) {
  std::string stream;
  ASSERT_TRUE(EncodeLzmaAlone("", stream));
  trvtest::ScratchDir dir;
  ASSERT_TRUE(trvtest::WriteBytes(dir / L"e.lzma", stream));
  Boxes boxes;
  EXPECT_TRUE(DecodeLzmaAloneFile((dir / L"e.lzma").c_str(), (dir / L"e").c_str()));
  // Checked apart from the content, so that an empty read cannot stand in for a missing file.
  EXPECT_TRUE(trvtest::FileExists(dir / L"e"));
  EXPECT_EQ(trvtest::ReadBytes(dir / L"e"), "");
}

TEST(SetupPackage, UnpacksScriptLicenceAndPictureAndRemovesItsFolder) {
  trvtest::ScratchDir dir;
  std::wstring exe = dir / L"pkg.exe";
  ASSERT_TRUE(trvinst::MakePackage(exe, "script\r\n", {{"SETUP.LIC", "terms"}, {"setup.bmp", "BM"}}));
  trvinst::FreshState();
  Boxes boxes;
  std::wstring folder;
  {
    trvinst::OpenedPackage p(exe);
    ASSERT_FALSE(p.failed);
    // Copied into a string of its own, as the path is needed after the package is gone.
    folder = p.package()->Folder().GetText();
    EXPECT_EQ(trvtest::ReadBytes(folder + L"setup.dat"), "script\r\n");
    EXPECT_EQ(trvtest::ReadBytes(folder + L"setup.lic"), "terms");
    EXPECT_EQ(trvtest::ReadBytes(folder + L"setup.bmp"), "BM");
    EXPECT_EQ(p.package()->hasLicence, 1);
  }
  // The block has ended, so the package has been deleted and must have taken its folder with it.
  // Its end also releases the loaded module, which would otherwise keep the file from being
  // overwritten below.
  EXPECT_FALSE(trvtest::FileExists(folder));
  // Without a script the package fails and says so.
  ASSERT_TRUE(trvinst::MakePackage(exe, "x", {}));
  std::string a = trvtest::ReadBytes(exe);
  {
    // Built by hand because MakePackage puts in a "setup.dat" every time.
    PayloadWriter w;
    ASSERT_TRUE(w.AddBytes("other", "x"));
    ASSERT_TRUE(EmbedPayload((trvtest::BinDir() + L"Brenlow.exe").c_str(), w.Build(), exe.c_str()));
    trvinst::OpenedPackage p(exe);
    EXPECT_TRUE(p.failed);
    EXPECT_TRUE(boxes.AnyContains(L"Unable to extract a file from install"));
  }
}

}  // namespace

namespace {

// The package builder as the build runs it: a folder and a script in, a
// package out whose entries are named by their paths in the folder.
TEST(BrenlowPack, PacksAFolderAndAScript) {
  trvtest::ScratchDir dir;
  std::wstring folder = dir / L"stage\\";
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW((folder + L"encoder").c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW((folder + L"encoder\\MP4 (X)").c_str(), nullptr));
  ASSERT_TRUE(trvtest::WriteBytes(folder + L"top.txt", "top"));
  ASSERT_TRUE(trvtest::WriteBytes(folder + L"encoder\\MP4 (X)\\encoder.txt", "[codec]"));
  ASSERT_TRUE(trvtest::WriteBytes(dir / L"setup.dat", "[Project Name]\r\nP\r\n"));
  std::wstring out = dir / L"package.exe";
  // The folder is passed without its last backslash: in a Windows command line \" is a literal
  // quote, so the argument would run on into --out.
  std::wstring cmd = L"\"" + trvtest::BinDir() + L"BrenlowPack.exe\" --engine=\"" + trvtest::BinDir() +
                     L"Brenlow.exe\" --script=\"" + (dir / L"setup.dat") + L"\" --folder=\"" +
                     folder.substr(0, folder.size() - 1) + L"\" --out=\"" + out + L"\"";
  ASSERT_EQ(trvtest::RunAndWait(cmd, 60000), 0);
  // Without engine and script the tool must fail; the package it names is opened afterwards, so
  // that run must also leave it usable.
  EXPECT_NE(trvtest::RunAndWait(L"\"" + trvtest::BinDir() + L"BrenlowPack.exe\" --out=\"" + out + L"\"", 60000), 0);
  trvinst::FreshState();
  Boxes boxes;
  trvinst::OpenedPackage p(out);
  ASSERT_FALSE(p.failed);
  EXPECT_EQ(trvtest::ReadBytes(std::wstring(p.package()->Folder().GetText()) + L"setup.dat"),
            "[Project Name]\r\nP\r\n");
  PayloadArchive* a = p.package()->archive;
  // The script and two files: the folders "encoder" and "MP4 (X)" get no entries of their own.
  ASSERT_EQ(a->GetCount(), 3);
  EXPECT_STREQ(a->EntryName(0).GetText(), L"setup.dat");
  ASSERT_TRUE(a->Extract(L"encoder\\MP4 (X)\\encoder.txt", (dir / L"e.txt").c_str()));
  EXPECT_EQ(trvtest::ReadBytes(dir / L"e.txt"), "[codec]");
  EXPECT_TRUE(a->Find(L"TOP.TXT"));
  EXPECT_TRUE(boxes.shown.empty()) << boxes.All();
}

}  // namespace
