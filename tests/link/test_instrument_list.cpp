/*
 * Tests the instrument list kept in Configuration.ini. A missing or unsound file gets four default
 * entries and a start unit, user sections that fail the checks stay in the file but out of the
 * list, and a load followed by a save leaves sound sections as they were written. Each fixture
 * test writes the file into its own temporary folder, builds a TInstrumentList on that path and
 * calls LoadInstrumentList before any other query, then checks the list and re-reads the file
 * through TMemIniFile_Dot. The free tests cover name classes, whether an interface fits its
 * address, command-line choice of the start unit, IP parsing and decoding text behind byte-order
 * marks.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/IniFiles.h"
#include "core/TextFiles.h"
#include "core/temp_folder.h"
#include "link/InstrumentList.h"

using namespace vt;
using namespace std::string_literals;

namespace {

// Binary mode keeps CR LF pairs and high bytes unchanged, so the comparisons against written text
// are byte for byte.
std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Temp is declared before File, so the folder exists when File's initializer takes its path;
// swapping the two members would build the path from an unconstructed folder.
struct TListFixture : ::testing::Test {
    test::TempFolder Temp;
    std::filesystem::path File = Temp / "Configuration.ini";
    // The temporary stream is destroyed at the end of the statement, so the text is flushed and
    // closed before the list opens the file.
    void Write(const std::string& text) { std::ofstream(File, std::ios::binary) << text; }
    // A new reader on each call sees the file as it is on disk now, including anything the list
    // has just written.
    TMemIniFile_Dot Ini() const { return TMemIniFile_Dot(File); }
};

}  // namespace

TEST_F(TListFixture, AMissingFileGetsTheFourDefaultsAndTheStartUnitAndLoadsAgainUnchanged) {
    TInstrumentList list(File);
    // An empty argument list means no command-line choice overrides the stored start unit.
    list.LoadInstrumentList({});
    ASSERT_EQ(list.Count(), 4);
    EXPECT_EQ(list.Name(0), "Absent");
    EXPECT_EQ(list.Name(1), "Default Demo");
    EXPECT_EQ(list.Name(2), "Default LAN");
    EXPECT_EQ(list.Name(3), "Default USB");
    EXPECT_EQ(list.Prop(2).Kind, TInstrumentLinkKind::Tcp);
    EXPECT_EQ(IpAddressToText(list.Prop(2).IpAddress), "192.168.0.221");
    // "Default Auto" is the start unit although it is not one of the four entries;
    // IsValidInstrumentName refuses it while IsSmartInstrumentName accepts it.
    EXPECT_EQ(list.StartUnit(), "Default Auto");
    EXPECT_EQ(list.LastSmartInstrument(), "Default USB");

    const auto ini = Ini();
    EXPECT_EQ(ini.ReadString("Default LAN Instrument", "Interface", ""), "LAN");
    EXPECT_EQ(ini.ReadString("Default LAN Instrument", "IP Address", ""), "192.168.0.221");
    EXPECT_EQ(ini.ReadString("Default USB Instrument", "Interface", ""), "USB");
    // Only a LAN entry gets an address key; USB, None and Demo sections carry none.
    EXPECT_FALSE(ini.ValueExists("Default USB Instrument", "IP Address"));
    EXPECT_EQ(ini.ReadString("Absent Instrument", "Interface", ""), "None");
    EXPECT_EQ(ini.ReadString("Default Demo Instrument", "Interface", ""), "Demo");
    EXPECT_TRUE(ini.ValueExists("Absent Instrument", "Name"));
    EXPECT_EQ(ini.ReadString("COMMON", "Start Unit", ""), "Default Auto");
    EXPECT_EQ(ini.ReadString("COMMON", "Last Smart Instrument", ""), "Default USB");

    // Content and modification time are both compared, because equal bytes alone would not show
    // that the file was left unwritten.
    const std::string first = ReadAll(File);
    const auto stamp = std::filesystem::last_write_time(File);
    TInstrumentList again(File);
    again.LoadInstrumentList({});
    EXPECT_EQ(ReadAll(File), first);
    EXPECT_EQ(std::filesystem::last_write_time(File), stamp) << "a sound file is not rewritten";

    // A named pipe or a folder in its place is refused at once (a pipe never waited on for a writer),
    // said, and neither read nor written over: the list holds the defaults.
    for (const bool pipe : {true, false}) {
        // remove_all, since the previous pass may have left a folder in the file's place.
        std::filesystem::remove_all(File);
        if (pipe) {
            ASSERT_EQ(::mkfifo(File.c_str(), 0600), 0);
        } else {
            std::filesystem::create_directory(File);
        }
        TInstrumentList odd(File);
        std::vector<std::string> said;
        odd.ShowMessage = [&](const std::string& text) { said.push_back(text); };
        odd.LoadInstrumentList({});
        EXPECT_EQ(odd.Count(), 4) << pipe;
        // The write is attempted too, so that both the read and the write path report the odd
        // file.
        odd.WriteLastSmartInstrument("Default USB");
        // Two messages: one from the load and one from the write, each naming the quoted path.
        ASSERT_EQ(said.size(), 2u) << pipe;
        for (const std::string& text : said)
            EXPECT_NE(text.find(File.string() + "\": not a regular file"), std::string::npos) << text;
        // The pipe is still a pipe and the folder is not a fifo, so neither was replaced by a
        // regular file.
        EXPECT_EQ(std::filesystem::is_fifo(File), pipe);
    }
}

TEST_F(TListFixture, DefaultsAreRepairedAndSectionsThatCannotBeReadAreLeftAsTheyStand) {
    // Instrument2 pairs an InstrumentN name with USB, Demo1 gives a demo an address, demo3 has a
    // lowercase prefix, and Foo and Absent lack the " Instrument" suffix; none of these reaches
    // the list.
    Write("[COMMON]\nStart Unit=instrument1\nLast Smart Instrument=Instrument1\n"
          "[Default LAN Instrument]\nName=Bench\nInterface=LAN\nIP Address=10.1.1.1\n"
          "[Instrument2 Instrument]\nName=x\nInterface=USB\n"
          "[Instrument3 Instrument]\nName=wrapped\nInterface=LAN\nIP Address=192.168.0.300\n"
          "[Instrument1 Instrument]\nName=Lab A\nInterface=lan\nIP Address=10.0.0.5\n"
          "[Demo1 Instrument]\nName=\nInterface=Demo\nIP Address=1.2.3.4\n"
          "[Demo2 Instrument]\nName=Spare\nInterface=Demo\n"
          "[demo3 Instrument]\nInterface=Demo\n"
          "[Foo]\nA=1\n"
          "[Absent]\nInterface=None\n");
    TInstrumentList list(File);
    list.LoadInstrumentList({});
    std::vector<std::string> names;
    for (int i = 0; i < list.Count(); ++i) names.push_back(list.Name(i));
    // The names come out sorted, not in file order: Instrument1 was written after Instrument3.
    EXPECT_EQ(names, (std::vector<std::string>{"Absent", "Default Demo", "Default LAN", "Default USB", "Demo2",
                                               "Instrument1", "Instrument3"}));
    // A LAN entry whose address no reading accepts still joins the list, with an invalid address
    // and its text kept.
    const TInstrumentProp& unusable = list.Prop(list.IndexOf("Instrument3"));
    EXPECT_EQ(unusable.Kind, TInstrumentLinkKind::Tcp);
    EXPECT_FALSE(unusable.IpAddress.Valid) << "an address no reading accepts is not wrapped into another one";
    EXPECT_EQ(unusable.IpAddressText, "192.168.0.300");
    // Lookup ignores case.
    const int lan = list.IndexOf("default lan");
    EXPECT_EQ(list.Prop(lan).Label, "Bench") << "a repaired default keeps its label";
    EXPECT_EQ(IpAddressToText(list.Prop(lan).IpAddress), "192.168.0.221");
    // The stored "instrument1" is matched to the listed spelling "Instrument1".
    EXPECT_EQ(list.StartUnit(), "Instrument1");

    const auto ini = Ini();
    EXPECT_EQ(ini.ReadString("Default LAN Instrument", "IP Address", ""), "192.168.0.221");
    EXPECT_EQ(ini.ReadString("Default LAN Instrument", "Name", ""), "Bench");
    // The user's sections are never deleted: a mistake in one can be mended by hand.
    for (const char* kept : {"Instrument2 Instrument", "Instrument3 Instrument", "Demo1 Instrument",
                             "demo3 Instrument", "Foo", "Absent"})
        EXPECT_TRUE(ini.SectionExists(kept)) << kept;
    EXPECT_EQ(ini.ReadString("Instrument3 Instrument", "IP Address", ""), "192.168.0.300");
    EXPECT_TRUE(ini.SectionExists("Absent Instrument"));
    // The check shows that the COMMON section was written again during the load.
    EXPECT_EQ(ini.ReadString("COMMON", "Last Smart Instrument", ""), "Default USB")
        << "the start unit's spelling changed, so COMMON was written again";
}

TEST_F(TListFixture, SaveAndLoadRoundTripKeepsEntriesAndStartUnit) {
    TInstrumentList list(File);
    list.LoadInstrumentList({});
    TInstrumentProp prop;
    prop.Kind = TInstrumentLinkKind::Tcp;
    prop.Label = "Lab A";
    ASSERT_TRUE(ParseIpAddress("10.0.0.5", prop.IpAddress));
    list.Add("Instrument2", prop);
    list.Add("Demo2", TInstrumentProp{TInstrumentLinkKind::Demo, "Spare", {}, {}});
    list.SetStartUnit("Instrument2");
    list.SaveInstrumentList();

    TInstrumentList back(File);
    back.LoadInstrumentList({});
    // The four defaults plus the two entries added above.
    ASSERT_EQ(back.Count(), 6);
    const int i2 = back.IndexOf("INSTRUMENT2");
    ASSERT_GE(i2, 0);
    EXPECT_EQ(back.Prop(i2).Label, "Lab A");
    EXPECT_EQ(IpAddressToText(back.Prop(i2).IpAddress), "10.0.0.5");
    // A labelled entry shows its label, two blanks and its name in brackets; Absent shows its name
    // alone.
    EXPECT_EQ(back.InstrumentDisplayName(i2), "Lab A  [Instrument2]");
    EXPECT_EQ(back.InstrumentDisplayName(back.IndexOf("Absent")), "Absent");
    EXPECT_EQ(back.Prop(back.IndexOf("Demo2")).Kind, TInstrumentLinkKind::Demo);
    EXPECT_EQ(back.StartUnit(), "Instrument2");
    // Saving writes only the start unit into COMMON.
    EXPECT_FALSE(Ini().ValueExists("COMMON", "Last Smart Instrument")) << "the save writes the start unit alone";
    EXPECT_FALSE(Ini().ValueExists("Demo2 Instrument", "IP Address"));
}

TEST_F(TListFixture, AFreedNameTakenAgainInOneSessionKeepsItsNewSection) {
    TInstrumentList list(File);
    list.LoadInstrumentList({});
    list.Add("Instrument1", TInstrumentProp{TInstrumentLinkKind::Tcp, "Old", {1, {10, 0, 0, 1}}, {}});
    list.SaveInstrumentList();
    list.Delete("Instrument1");
    // Deleting frees the name, so it is again the first free one.
    EXPECT_EQ(list.NewInstrumentName(), "Instrument1");
    list.Add("Instrument1", TInstrumentProp{TInstrumentLinkKind::Tcp, "New", {1, {10, 0, 0, 2}}, {}});
    list.Delete("Instrument1");
    list.Add("Instrument1", TInstrumentProp{TInstrumentLinkKind::Tcp, "Newer", {1, {10, 0, 0, 3}}, {}});
    // Two deletes and re-adds between saves: only the last Add is written, under the same section
    // name.
    list.SaveInstrumentList();
    EXPECT_EQ(Ini().ReadString("Instrument1 Instrument", "Name", ""), "Newer");
    EXPECT_EQ(Ini().ReadString("Instrument1 Instrument", "IP Address", ""), "10.0.0.3");

    // A plain delete does reach the file.
    list.Delete("Instrument1");
    // A delete with no Add after it removes the section at the next save.
    list.SaveInstrumentList();
    EXPECT_FALSE(Ini().SectionExists("Instrument1 Instrument"));
}

TEST_F(TListFixture, CommandLineChoosesTheStartUnitAndKeepsItOutOfTheFile) {
    Write("[COMMON]\nStart Unit=Default Demo\n"
          "[Instrument4 Instrument]\nName=My Scope\nInterface=LAN\nIP Address=10.0.0.4\n");
    TInstrumentList list(File);
    list.LoadInstrumentList({});
    std::string name;
    // Underscores stand for blanks and case is ignored, so "default_auto" selects "Default Auto".
    EXPECT_TRUE(list.StartInstrumentFromCommandLine({"default_auto"}, name));
    EXPECT_EQ(name, "Default Auto");
    // "HELPCONTEXT" matches nothing; "my_scope" matches the label "My Scope", and the answer is
    // the entry's name, Instrument4.
    EXPECT_TRUE(list.StartInstrumentFromCommandLine({"HELPCONTEXT", "my_scope"}, name));
    EXPECT_EQ(name, "Instrument4");
    EXPECT_TRUE(list.StartInstrumentFromCommandLine({"Default_Demo"}, name));
    EXPECT_EQ(name, "Default Demo");
    // "--automation-port" takes "5025" as its value, "x" matches nothing, and "absent" is the
    // choice.
    EXPECT_TRUE(list.StartInstrumentFromCommandLine({"--automation-port", "5025", "x", "absent"}, name));
    EXPECT_EQ(name, "Absent");
    // "--home" consumes "Absent"; Demo1 is not listed and "Instrument4/.." is no name, so nothing
    // is chosen.
    EXPECT_FALSE(list.StartInstrumentFromCommandLine({"--home", "Absent", "Demo1", "Instrument4/.."}, name))
        << "an option's value is not a choice";

    TInstrumentList fromArgs(File);
    // Arguments passed to the load are used as the command line.
    fromArgs.LoadInstrumentList({"My_Scope"});
    EXPECT_TRUE(fromArgs.StartFromCommandLine());
    EXPECT_EQ(fromArgs.StartUnit(), "Instrument4");
    fromArgs.SaveInstrumentList();
    // A start unit chosen on the command line applies to this run only; the save keeps the file's
    // "Default Demo".
    EXPECT_EQ(Ini().ReadString("COMMON", "Start Unit", ""), "Default Demo");
}

TEST_F(TListFixture, LastSmartInstrumentMustBeAListedSmartInstrument) {
    Write("[COMMON]\nStart Unit=Default Auto\nLast Smart Instrument=Instrument5\n");
    TInstrumentList list(File);
    list.LoadInstrumentList({});
    // An unlisted Instrument5 falls back to "Default USB".
    EXPECT_EQ(list.LastSmartInstrument(), "Default USB") << "an unlisted name would connect to no entry";
    Write("[COMMON]\nStart Unit=Default Auto\nLast Smart Instrument=Default Demo\n");
    // Loading again on the same object reads the file afresh.
    list.LoadInstrumentList({});
    // A listed but non-smart Demo entry is refused as well.
    EXPECT_EQ(list.LastSmartInstrument(), "Default USB");
    Write("[COMMON]\nStart Unit=Default Auto\nLast Smart Instrument=default lan\n");
    list.LoadInstrumentList({});
    // A listed smart name is accepted and stored with the list's spelling.
    EXPECT_EQ(list.LastSmartInstrument(), "Default LAN");
}

TEST(InstrumentNames, ClassesOfNames) {
    // The default and Absent names ignore case; Demo1 to Demo3 and Instrument1 to Instrument8 must
    // match case and fall in range.
    for (const char* ok : {"Absent", "ABSENT", "Default USB", "default lan", "Default Demo", "Demo1", "Demo3",
                           "Instrument1", "Instrument8"})
        EXPECT_TRUE(IsValidInstrumentName(ok)) << ok;
    for (const char* bad : {"demo1", "Demo4", "Demo0", "Instrument9", "instrument1", "Instrument12", "Default Auto",
                            "Instrument1/..", "COMMON", ""})
        EXPECT_FALSE(IsValidInstrumentName(bad)) << bad;
    // Smart names are Default Auto, Default USB, Default LAN and InstrumentN; demos and Absent are
    // not.
    EXPECT_TRUE(IsSmartInstrumentName("Default Auto"));
    EXPECT_TRUE(IsSmartInstrumentName("Instrument3"));
    EXPECT_TRUE(IsSmartInstrumentName("default usb"));
    EXPECT_FALSE(IsSmartInstrumentName("Default Demo"));
    EXPECT_FALSE(IsSmartInstrumentName("Absent"));
    EXPECT_TRUE(IsDefaultOrAbsentName("absent"));
    EXPECT_TRUE(IsDefaultOrAbsentName("Default Demo"));
    EXPECT_FALSE(IsDefaultOrAbsentName("Demo2"));
}

TEST(InstrumentNames, ConsistencyAndDefaults) {
    TIpAddress a;
    TInstrumentLinkKind k;
    // The interface text ignores case; the matched kind comes back through k.
    EXPECT_TRUE(IsConsistentInstrument("Demo2", "demo", "", a, k));
    EXPECT_EQ(k, TInstrumentLinkKind::Demo);
    // A demo with an address is not consistent.
    EXPECT_FALSE(IsConsistentInstrument("Demo2", "Demo", "1.2.3.4", a, k));
    EXPECT_FALSE(IsConsistentInstrument("Absent", "USB", "", a, k));
    EXPECT_TRUE(IsConsistentInstrument("Default USB", "USB", "", a, k));
    EXPECT_FALSE(IsConsistentInstrument("Default USB", "Serial", "", a, k));
    EXPECT_TRUE(IsConsistentInstrument("Default LAN", "LAN", "192.168.0.221", a, k));
    // Default LAN must keep its fixed address.
    EXPECT_FALSE(IsConsistentInstrument("Default LAN", "LAN", "192.168.0.222", a, k));
    EXPECT_TRUE(IsConsistentInstrument("Instrument5", "LAN", "10.20.30.40", a, k));
    EXPECT_EQ(IpAddressToText(a), "10.20.30.40");
    EXPECT_FALSE(IsConsistentInstrument("Instrument5", "LAN", "", a, k));
    // Octets above 255 and addresses with fewer than four parts are refused.
    EXPECT_FALSE(IsConsistentInstrument("Instrument5", "LAN", "10.20.30.256", a, k)) << "no octet wraps";
    EXPECT_FALSE(IsConsistentInstrument("Instrument5", "LAN", "10.20.30", a, k));

    // A demo's default interface is Demo with no address, while an InstrumentN defaults to LAN at
    // 192.168.0.221.
    DefaultInterfaceFor("Demo3", k, a);
    EXPECT_EQ(k, TInstrumentLinkKind::Demo);
    EXPECT_FALSE(a.Valid);
    DefaultInterfaceFor("Instrument1", k, a);
    EXPECT_EQ(k, TInstrumentLinkKind::Tcp);
    EXPECT_EQ(IpAddressToText(a), "192.168.0.221");
    // ArgForm upper-cases letters and turns every other character into an underscore: "My
    // Scope;[x]" then CR, LF and the quoted q give MY, _, SCOPE, then "__" for ";[", X, "____" for
    // "]", CR, LF and the quote, Q, and a final "_".
    EXPECT_EQ(ArgForm("My Scope;[x]\r\n\"q\""), "MY_SCOPE__X____Q_");
}

TEST_F(TListFixture, NewNamesAreTheFirstFreeOnes) {
    TInstrumentList list(File);
    list.LoadInstrumentList({});
    EXPECT_EQ(list.NewInstrumentName(), "Instrument1");
    // Demo2 is the first free demo name while only the defaults are listed.
    EXPECT_EQ(list.NewDemoName(), "Demo2");
    for (char d = '1'; d <= '8'; ++d)
        list.Add(std::string("Instrument") + d, TInstrumentProp{TInstrumentLinkKind::Tcp, "", {1, {10, 0, 0, 7}}, {}});
    list.Add("Demo2", {TInstrumentLinkKind::Demo, "", {}, {}});
    list.Add("Demo3", {TInstrumentLinkKind::Demo, "", {}, {}});
    // With Instrument1 to Instrument8 and Demo2, Demo3 taken, no free name is left and the answer
    // is empty.
    EXPECT_EQ(list.NewInstrumentName(), "");
    EXPECT_EQ(list.NewDemoName(), "");
    EXPECT_TRUE(list.IsIPAddressUsed(TIpAddress{1, {10, 0, 0, 7}}));
    EXPECT_FALSE(list.IsIPAddressUsed(TIpAddress{1, {10, 0, 0, 8}}));
    // Names clash regardless of case, so "demo2" collides with Demo2.
    EXPECT_THROW(list.Add("demo2", {}), std::exception) << "a duplicate name is an error";
}

// Addresses written with blanks read as the instrument's reader reads them; one that no reading
// accepts keeps its entry unusable; a start and a save leave all three sections byte for byte.
TEST_F(TListFixture, AddressesTheUserWroteSurviveAStartAndARewrite) {
    const std::string sections = "[Instrument1 Instrument]\nName=blanks\nInterface=LAN\nIP Address=10 0 0 2\n"
                                 "[Instrument2 Instrument]\nName=spaced\nInterface=LAN\nIP Address=10 . 0 . 0 . 3\n"
                                 "[Instrument4 Instrument]\nName=high\nInterface=LAN\nIP Address=300.1.1.1\n";
    Write(sections);
    TInstrumentList list(File);
    list.LoadInstrumentList({});
    EXPECT_EQ(IpAddressToText(list.Prop(list.IndexOf("Instrument1")).IpAddress), "10.0.0.2");
    EXPECT_EQ(IpAddressToText(list.Prop(list.IndexOf("Instrument2")).IpAddress), "10.0.0.3");
    EXPECT_FALSE(list.Prop(list.IndexOf("Instrument4")).IpAddress.Valid);
    list.SaveInstrumentList();
    TInstrumentList again(File);
    again.LoadInstrumentList({});
    // The load and save run twice so that a second round could not alter what the first kept.
    again.SaveInstrumentList();
    const std::string text = ReadAll(File);
    for (const char* section : {"[Instrument1 Instrument]\nName=blanks\nInterface=LAN\nIP Address=10 0 0 2\n",
                                "[Instrument2 Instrument]\nName=spaced\nInterface=LAN\nIP Address=10 . 0 . 0 . 3\n",
                                "[Instrument4 Instrument]\nName=high\nInterface=LAN\nIP Address=300.1.1.1\n"})
        EXPECT_NE(text.find(section), std::string::npos) << section << "\nin\n" << text;

    TIpAddress a;
    // Three parts, five parts or a non-digit part fail; blanks around dots and at the ends are
    // allowed.
    EXPECT_FALSE(ParseIpAddress("10 0 0", a));
    EXPECT_FALSE(ParseIpAddress("10.0.0.2.5", a));
    EXPECT_FALSE(ParseIpAddress("10.0.0.x", a));
    EXPECT_TRUE(ParseIpAddress(" 127 . 0 . 0 . 1 ", a));
    EXPECT_EQ(IpAddressToText(a), "127.0.0.1");
}

TEST_F(TListFixture, An8BitFileBehindAUtf16MarkIsReadAndItsOriginalKeptBeforeTheRewrite) {
    // An editor put the UTF-16 mark in front of 8-bit text (with a Latin-1 "µ" in a label).
    const std::string original = "\xFF\xFE[Instrument1 Instrument]\r\nName=bench \xB5wave\r\nInterface=LAN\r\n"
                                 "IP Address=127.0.0.1\r\n";
    Write(original);
    TInstrumentList list(File);
    list.LoadInstrumentList({});
    const int index = list.IndexOf("Instrument1");
    ASSERT_GE(index, 0) << "the user's instrument is kept";
    // Latin-1 0xB5 becomes its UTF-8 pair C2 B5.
    EXPECT_EQ(list.Prop(index).Label, "bench \xC2\xB5wave");
    EXPECT_EQ(IpAddressToText(list.Prop(index).IpAddress), "127.0.0.1");
    // The defaults were added, so the file was rewritten: the original is beside it, untouched.
    EXPECT_EQ(ReadAll(Temp / "Configuration.ini.bak"), original);
    EXPECT_EQ(Ini().ReadString("Instrument1 Instrument", "Name", ""), "bench \xC2\xB5wave");
    // The rewritten file decodes whole.
    EXPECT_TRUE(Ini().ReadWhole());
    // The rewritten file is sound: the next rewrite keeps no copy over the first one.
    std::filesystem::remove(Temp / "Configuration.ini.bak");
    list.SaveInstrumentList();
    // A sound file is rewritten without leaving a backup.
    EXPECT_FALSE(std::filesystem::exists(Temp / "Configuration.ini.bak"));

    // A real UTF-16 file is still read as such, whole; a lone surrogate in one is not whole.
    const std::string utf16 = EncodeUtf16LEWithBom("[A]\nk=v\xE2\x82\xAC\n");
    bool whole = false;
    EXPECT_EQ(DecodeText(utf16, &whole), "[A]\nk=v\xE2\x82\xAC\n");
    EXPECT_TRUE(whole);
    // FE FF marks big-endian order: the pairs 00 5B, 00 41 and 00 5D give "[A]".
    EXPECT_EQ(DecodeText("\xFE\xFF\x00[\x00" "A\x00]"s, &whole), "[A]");
    EXPECT_TRUE(whole);
    // A high surrogate followed by the unit for "A" is unpaired, so the text is not whole.
    DecodeText(utf16 + "\x00\xD8\x41\x00"s, &whole);
    EXPECT_FALSE(whole);
    // Three bytes after the mark give no ASCII units, so the text is taken as 8-bit.
    EXPECT_EQ(DecodeText("\xFF\xFE[A]"s, &whole), "[A]") << "no ASCII in UTF-16: 8-bit";
    EXPECT_FALSE(whole);
    // "A" and a zero byte form one unit; the lone trailing "B" is dropped and the result is not
    // whole.
    EXPECT_EQ(DecodeText("\xFF\xFE" "A\0B"s, &whole), "A") << "an odd last byte is dropped";
    EXPECT_FALSE(whole);
}
