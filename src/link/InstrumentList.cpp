/*
 * Keeps the list of instruments read from an INI-style configuration file, with one section per
 * instrument named "<name> Instrument" and a common section that holds the start unit and the last
 * smart instrument. LoadInstrumentList reads each section and checks that its name, interface and
 * IP address agree. It repairs default or Absent entries, adds any missing default entries and
 * picks the start unit from the command line or the file. It writes the file back only when the
 * file was read and its text changed. Add and Delete keep the entries ordered without case and
 * record deleted names, which SaveInstrumentList uses to erase their sections before it writes
 * every entry. Free functions classify names by case-insensitive substrings and parse dotted IP
 * addresses.
 */
#include "link/InstrumentList.h"

#include <algorithm>
#include <charconv>

#include "core/Handlers.h"
#include "core/IniFiles.h"
#include "core/InternalError.h"
#include "core/TextFiles.h"

namespace vt {

namespace {
constexpr std::string_view InstrumentsUnitName = "Instruments";
constexpr std::string_view SectionSuffix = " Instrument";
constexpr std::string_view KeyName = "Name";
constexpr std::string_view KeyInterface = "Interface";
constexpr std::string_view KeyIpAddress = "IP Address";
constexpr std::string_view KeyStartUnit = "Start Unit";
constexpr std::string_view KeyLastSmart = "Last Smart Instrument";
constexpr std::string_view UnknownStartUnit = "???";
// These are the names IsValidInstrumentName accepts in any case, the spellings CanonicalName
// restores, and the entries LoadInstrumentList creates when missing; the auto name is not among
// them.
constexpr std::string_view DefaultNames[] = {kAbsentName, kDefaultDemoName, kDefaultLanName, kDefaultUsbName};

// Callers pass an upper-cased text and upper-case parts, so in effect this is a case-insensitive
// substring test.
bool Contains(std::string_view upper, std::string_view part) { return upper.find(part) != std::string_view::npos; }

// Exactly `stem` (this case) followed by one digit 1..last.
bool IsNumberedName(std::string_view name, std::string_view stem, char last) {
    // For example, with stem "Demo" and last '3', "Demo2" passes; "demo2" fails the case-sensitive
    // prefix, and "Demo10" fails the size check.
    return name.size() == stem.size() + 1 && name.starts_with(stem) && name.back() >= '1' && name.back() <= last;
}

// Compares upper-cased copies, so "lan" and "LAN" are equal and neither sorts before the other;
// Add uses this to place new entries.
bool CaseLess(std::string_view a, std::string_view b) { return UpperCase(a) < UpperCase(b); }

// Turns "Demo2" into "Demo2 Instrument", the section name that NameOfSection reverses.
std::string SectionOf(std::string_view name) { return std::string(name) + std::string(SectionSuffix); }

// The instrument name of a section "<name> Instrument"; empty for any other section.
std::string NameOfSection(std::string_view section) {
    // A section no longer than the suffix has no room for a name in front of it, so it yields an
    // empty name.
    if (section.size() <= SectionSuffix.size()) return {};
    const std::string_view name = section.substr(0, section.size() - SectionSuffix.size());
    // The suffix is compared without case, so "Demo2 INSTRUMENT" gives "Demo2"; the name part
    // keeps its own case.
    if (!SameText(section.substr(name.size()), SectionSuffix)) return {};
    return std::string(name);
}

// The spelling the system uses for a default name or "Absent"; other names are kept.
std::string CanonicalName(std::string_view name) {
    for (std::string_view d : DefaultNames)
        if (SameText(name, d)) return std::string(d);
    return std::string(name);
}

// Erasing the section first drops keys left by an older entry, such as an IP address from an
// earlier LAN interface.
void WriteEntry(TMemIniFile_Dot& ini, std::string_view name, const TInstrumentProp& prop) {
    const std::string section = SectionOf(name);
    ini.EraseSection(section);
    ini.WriteString(section, KeyName, prop.Label);
    ini.WriteString(section, KeyInterface, InterfaceName(prop.Kind));
    if (prop.Kind != TInstrumentLinkKind::Tcp) return;
    // The raw text comes first, so an address kept as the user wrote it is saved unchanged;
    // otherwise the parsed address is written, and when neither is present no address key is
    // written.
    if (!prop.IpAddressText.empty()) {
        ini.WriteString(section, KeyIpAddress, prop.IpAddressText);
    } else if (prop.IpAddress.Valid) {
        ini.WriteString(section, KeyIpAddress, IpAddressToText(prop.IpAddress));
    }
}

}  // namespace

// IsConsistentInstrument accepts a name containing LAN only with this address.
TIpAddress DefaultLanAddress() { return TIpAddress{1, {192, 168, 0, 221}}; }

bool ParseIpAddress(std::string_view text, TIpAddress& address) {
    // Resetting the output first means a failed parse leaves an empty address rather than a
    // partial one.
    address = TIpAddress{};
    TIpAddress result{1, {0, 0, 0, 0}};
    auto separator = [](char c) { return c == ' ' || c == '.'; };
    std::size_t pos = 0;
    for (int i = 0; i < 4; ++i) {
        while (pos < text.size() && separator(text[pos])) ++pos;
        std::size_t end = pos;
        while (end < text.size() && !separator(text[end])) ++end;
        const std::size_t length = end - pos;
        // Rejects a group such as "0001" before conversion; an empty group means there are too few
        // groups.
        if (length == 0 || length > 3) return false;
        unsigned value = 0;
        const auto [stop, ec] = std::from_chars(text.data() + pos, text.data() + end, value);
        // The conversion must stop exactly at the group's end, so a group such as "1a" fails.
        if (ec != std::errc() || stop != text.data() + end || value > 255) return false;
        result.Bytes[i] = static_cast<std::uint8_t>(value);
        pos = end;
    }
    while (pos < text.size() && separator(text[pos])) ++pos;
    if (pos != text.size()) return false;
    address = result;
    return true;
}

// Accepts the four default names in any case, but "Demo1".."Demo3" and
// "Instrument1".."Instrument8" only in exactly this case.
bool IsValidInstrumentName(std::string_view name) {
    for (std::string_view d : DefaultNames)
        if (SameText(name, d)) return true;
    return IsNumberedName(name, "Demo", '3') || IsNumberedName(name, "Instrument", '8');
}

// Accepts the auto, LAN and USB default names, or any name that contains "instrument" in any case,
// such as "Instrument3".
bool IsSmartInstrumentName(std::string_view name) {
    const std::string upper = UpperCase(name);
    return SameText(name, kDefaultAutoName) || SameText(name, kDefaultLanName) || SameText(name, kDefaultUsbName) ||
           Contains(upper, "INSTRUMENT");
}

bool IsDefaultOrAbsentName(std::string_view name) {
    // Any name beginning with "default" in any case counts here, not only the listed defaults.
    return SameText(name, kAbsentName) || UpperCase(name).starts_with("DEFAULT");
}

bool InterfaceKindFromName(std::string_view text, TInstrumentLinkKind& kind) {
    // Tries the enum values 0 to 3 in turn; text that matches none of their InterfaceName
    // spellings returns false and leaves kind unchanged.
    for (int k = 0; k <= 3; ++k) {
        const auto candidate = static_cast<TInstrumentLinkKind>(k);
        if (SameText(text, InterfaceName(candidate))) {
            kind = candidate;
            return true;
        }
    }
    return false;
}

std::string_view InterfaceName(TInstrumentLinkKind kind) {
    // Tcp is spelled "LAN", and every value not listed, including None, reads "None".
    switch (kind) {
        case TInstrumentLinkKind::Usb: return "USB";
        case TInstrumentLinkKind::Tcp: return "LAN";
        case TInstrumentLinkKind::Demo: return "Demo";
        default: return "None";
    }
}

// True for a LAN interface under a name that is not "Absent" and does not name another kind; for
// example "Instrument2" with interface "lan" qualifies, while any name containing DEMO, USB or LAN
// in any case does not.
bool IsPlainLanEntry(std::string_view name, std::string_view interfaceText) {
    TInstrumentLinkKind kind;
    const std::string upper = UpperCase(name);
    return InterfaceKindFromName(interfaceText, kind) && kind == TInstrumentLinkKind::Tcp && upper != "ABSENT" &&
           !Contains(upper, "DEMO") && !Contains(upper, "USB") && !Contains(upper, "LAN");
}

// The name decides which kind the entry must have, checked in this order: a name containing DEMO
// needs Demo and no address, exactly ABSENT needs None, a name containing USB needs Usb, and any
// other name needs Tcp with a parsable address. A name containing LAN must also hold the default
// LAN address. The address is reset, so it carries a value only on the Tcp path.
bool IsConsistentInstrument(std::string_view name, std::string_view interfaceText, std::string_view ipText,
                            TIpAddress& address, TInstrumentLinkKind& kind) {
    if (!InterfaceKindFromName(interfaceText, kind)) return false;
    const std::string upper = UpperCase(name);
    address = TIpAddress{};
    // A name containing both DEMO and USB is judged as a demo because DEMO is checked first.
    if (Contains(upper, "DEMO")) return ipText.empty() && kind == TInstrumentLinkKind::Demo;
    if (upper == "ABSENT") return ipText.empty() && kind == TInstrumentLinkKind::None;
    if (Contains(upper, "USB")) return ipText.empty() && kind == TInstrumentLinkKind::Usb;
    if (kind != TInstrumentLinkKind::Tcp || !ParseIpAddress(ipText, address)) return false;
    return !Contains(upper, "LAN") || SameIpAddress(address, DefaultLanAddress());
}

// Follows the same name order as IsConsistentInstrument; every other name gets Tcp with the
// default LAN address, which also satisfies the LAN rule there.
void DefaultInterfaceFor(std::string_view name, TInstrumentLinkKind& kind, TIpAddress& address) {
    const std::string upper = UpperCase(name);
    address = TIpAddress{};
    if (Contains(upper, "DEMO")) {
        kind = TInstrumentLinkKind::Demo;
    } else if (upper == "ABSENT") {
        kind = TInstrumentLinkKind::None;
    } else if (Contains(upper, "USB")) {
        kind = TInstrumentLinkKind::Usb;
    } else {
        kind = TInstrumentLinkKind::Tcp;
        address = DefaultLanAddress();
    }
}

// Upper-cases the text and replaces control characters, space, DEL and ; [ ] " , with '_', so a
// label "my box" and an argument "MY_BOX" compare equal in FindInstrumentByArg.
std::string ArgForm(std::string_view text) {
    std::string out = UpperCase(text);
    for (char& c : out) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= ' ' || u == 0x7F || c == ';' || c == '[' || c == ']' || c == '"' || c == ',') c = '_';
    }
    return out;
}

// ------------------------------------------------------------------------------------------ the list

TInstrumentList::TInstrumentList(std::filesystem::path configFile) : ConfigFile_(std::move(configFile)) {}

void TInstrumentList::Report(const std::string& text) const {
    // Messages are dropped when no ShowMessage callback is set.
    if (ShowMessage) ShowMessage(text);
}

// A linear, case-insensitive search that returns -1 when the name is absent.
int TInstrumentList::IndexOf(std::string_view name) const {
    for (int i = 0; i < Count(); ++i)
        if (SameText(Entries_[static_cast<std::size_t>(i)].Name, name)) return i;
    return -1;
}

TInstrumentLinkKind TInstrumentList::KindOf(std::string_view name) const {
    const int index = IndexOf(name);
    // A name that is not listed still gets the kind its spelling implies, through
    // DefaultInterfaceFor.
    if (index >= 0) return Prop(index).Kind;
    TInstrumentLinkKind kind;
    TIpAddress address;
    DefaultInterfaceFor(name, kind, address);
    return kind;
}

void TInstrumentList::Add(std::string_view name, const TInstrumentProp& prop) {
    // Adding a name that is already listed in any case is reported as an internal error.
    if (IndexOf(name) >= 0) VT_INTERNAL_ERROR(InstrumentsUnitName, "DUPLICATE INSTRUMENT NAME");
    // The new entry goes before the first name that sorts after it without case; for example,
    // adding "Demo2" to [Absent, Demo1, Instrument1] puts it before Instrument1.
    const auto at = std::find_if(Entries_.begin(), Entries_.end(),
                                 [&](const TEntry& e) { return CaseLess(name, e.Name); });
    Entries_.insert(at, TEntry{std::string(name), prop});
    // A name added again is no longer marked deleted, so SaveInstrumentList will not erase its new
    // section.
    std::erase_if(DeletedNames_, [&](const std::string& d) { return SameText(d, name); });
}

void TInstrumentList::Delete(std::string_view name) {
    const int index = IndexOf(name);
    // Unknown names are ignored; the stored spelling is remembered so SaveInstrumentList can erase
    // that section.
    if (index < 0) return;
    DeletedNames_.push_back(Entries_[static_cast<std::size_t>(index)].Name);
    Entries_.erase(Entries_.begin() + index);
}

void TInstrumentList::Clear() {
    Entries_.clear();
    // Also forgets deleted names, so sections deleted before a reload are not erased on the next
    // save.
    DeletedNames_.clear();
}

// Matches either the entry's name or its non-empty label, both in ArgForm; the first match in list
// order wins.
bool TInstrumentList::FindInstrumentByArg(std::string_view upperWord, int& index) const {
    const std::string word = ArgForm(upperWord);
    for (int i = 0; i < Count(); ++i) {
        const TEntry& e = Entries_[static_cast<std::size_t>(i)];
        if (ArgForm(e.Name) == word || (!e.Prop.Label.empty() && ArgForm(e.Prop.Label) == word)) {
            index = i;
            return true;
        }
    }
    return false;
}

bool TInstrumentList::StartInstrumentFromCommandLine(const std::vector<std::string>& args, std::string& name) const {
    const std::string autoWord = ArgForm(kDefaultAutoName);
    // Checks the arguments in order and returns the first one that names the auto unit, Absent or
    // a listed instrument; for example, in {"--home", "Absent", "x"} the word "Absent" is consumed
    // as the option's value and only "x" is checked.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg.starts_with("--")) {
            // The program's own options; those with a value take the next argument too.
            if (arg == "--automation-port" || arg == "--home") ++i;
            continue;
        }
        const std::string upper = UpperCase(arg);
        int index = -1;
        // Auto and Absent are recognised before the list is searched, so they win even over an
        // entry whose name or label reads the same.
        if (upper == autoWord) {
            name = std::string(kDefaultAutoName);
        } else if (upper == "ABSENT") {
            name = std::string(kAbsentName);
        } else if (FindInstrumentByArg(upper, index)) {
            name = Name(index);
        } else {
            continue;
        }
        return true;
    }
    return false;
}

void TInstrumentList::LoadInstrumentList(const std::vector<std::string>& args) {
    // A file that cannot be read (no regular file, say) is said and read as an empty list; it is never
    // written over.
    TMemIniFile_Dot ini;
    // Stays false after a failed open, which skips the final write.
    bool read = true;
    try {
        ini = TMemIniFile_Dot(ConfigFile_);
    } catch (const EFileError& e) {
        Report(e.what());
        read = false;
    }
    // This snapshot is compared at the end to decide whether anything changed and must be written.
    const std::string before = ini.GetText();
    Clear();
    // Sections come in file order, which decides which of two same-named sections wins.
    for (const std::string& section : ini.ReadSections()) {
        // A section that is not an instrument section yields an empty name, which
        // IsValidInstrumentName rejects.
        const std::string name = CanonicalName(NameOfSection(section));
        // A section that cannot be read is left as it stands: the user may mend it.
        if (!IsValidInstrumentName(name)) continue;
        // A second section of a listed name (other case) is not read; the first one wins.
        if (IndexOf(name) >= 0) continue;
        TInstrumentProp prop;
        prop.Label = ini.ReadString(section, KeyName, "");
        const std::string interfaceText = ini.ReadString(section, KeyInterface, "");
        const std::string ipText = ini.ReadString(section, KeyIpAddress, "");
        TIpAddress address;
        TInstrumentLinkKind kind;
        // There are four outcomes. A consistent entry is taken as read. An inconsistent default or
        // Absent entry is reset to its default interface and rewritten. A plain LAN entry with an
        // unparsable address is kept but unusable. Anything else is skipped and its section left
        // untouched.
        if (IsConsistentInstrument(name, interfaceText, ipText, address, kind)) {
            prop.Kind = kind;
            if (address.Valid) prop.IpAddress = address;
            // The text is kept only when it differs from the text IpAddressToText gives for the
            // parsed address, so WriteEntry later saves it as the user wrote it.
            if (kind == TInstrumentLinkKind::Tcp && ipText != IpAddressToText(address)) prop.IpAddressText = ipText;
        } else if (IsDefaultOrAbsentName(name)) {
            DefaultInterfaceFor(name, prop.Kind, address);
            if (address.Valid) prop.IpAddress = address;
            // Writing the repaired section changes the in-memory text and so triggers the write at
            // the end.
            WriteEntry(ini, name, prop);
        } else if (IsPlainLanEntry(name, interfaceText) && !ParseIpAddress(ipText, address)) {
            // A LAN instrument whose address no reading accepts: listed, unusable, kept as written.
            prop.Kind = kind;
            prop.IpAddress = TIpAddress{};
            prop.IpAddressText = ipText;
        } else {
            // The entry is not listed and not rewritten, so its section stays in the file as it
            // is.
            continue;
        }
        Add(name, prop);
    }
    // Every default name ends up listed; a missing one is created with its default interface and
    // written out.
    for (std::string_view name : DefaultNames) {
        if (IndexOf(name) >= 0) continue;
        TInstrumentProp prop;
        TIpAddress address;
        DefaultInterfaceFor(name, prop.Kind, address);
        if (address.Valid) prop.IpAddress = address;
        WriteEntry(ini, name, prop);
        Add(name, prop);
    }

    // The start unit.
    LastSmart_ = std::string(kDefaultUsbName);
    std::string chosen;
    // A command-line choice sets the start unit without touching the file's Start Unit key.
    FromCommandLine_ = StartInstrumentFromCommandLine(args, chosen);
    // Runs only when the start unit is the auto name; a listed result takes the list's spelling of
    // the name.
    auto readLastSmart = [&] {
        const std::string last = ini.ReadString(kCommonSection, KeyLastSmart, kDefaultUsbName);
        const int index = IndexOf(last);
        // Only a listed smart instrument can be tried; anything else would connect to no entry.
        LastSmart_ = index >= 0 && IsSmartInstrumentName(last) ? Name(index) : std::string(kDefaultUsbName);
    };
    if (FromCommandLine_) {
        StartUnit_ = chosen;
        if (StartUnit_ == kDefaultAutoName) readLastSmart();
    } else {
        const std::string text = ini.ReadString(kCommonSection, KeyStartUnit, UnknownStartUnit);
        const int index = IndexOf(text);
        // A missing or unlisted start unit falls back to the auto unit.
        StartUnit_ = index >= 0 ? Name(index) : std::string(kDefaultAutoName);
        if (StartUnit_ == kDefaultAutoName) readLastSmart();
        // Any correction, even a difference of case alone, rewrites the common section and resets
        // Last Smart Instrument in the file to the USB default, while LastSmart_ keeps the value
        // just read.
        if (StartUnit_ != text) {
            ini.EraseSection(kCommonSection);
            ini.WriteString(kCommonSection, KeyStartUnit, StartUnit_);
            ini.WriteString(kCommonSection, KeyLastSmart, kDefaultUsbName);
        }
    }
    // Nothing is written when the text is unchanged or the file could not be read; a failed write
    // is only reported.
    if (!read || ini.GetText() == before) return;
    try {
        ini.UpdateFile();
    } catch (const EFileError& e) {
        Report(e.what());
    }
}

void TInstrumentList::SaveInstrumentList() {
    // File errors are not caught here, unlike in LoadInstrumentList and WriteLastSmartInstrument.
    TMemIniFile_Dot ini(ConfigFile_);
    // Deleted sections go first, so that a name freed and taken again in one session keeps its new
    // section.
    for (const std::string& name : DeletedNames_)
        if (IndexOf(name) < 0) ini.EraseSection(SectionOf(name));
    // WriteEntry erases and rewrites each section, so stale keys are removed.
    for (const TEntry& e : Entries_) WriteEntry(ini, e.Name, e.Prop);
    // A start unit taken from the command line is not written into the file.
    if (!FromCommandLine_) {
        // Erasing the common section also drops Last Smart Instrument from the file.
        ini.EraseSection(kCommonSection);
        ini.WriteString(kCommonSection, KeyStartUnit, StartUnit_);
    }
    ini.UpdateFile();
    // This runs only after UpdateFile returns, so a failed save keeps the names for the next
    // attempt.
    DeletedNames_.clear();
}

void TInstrumentList::WriteLastSmartInstrument(const std::string& name) {
    // LastSmart_ changes even if the file write fails; the file is reread first, so only this key
    // changes.
    LastSmart_ = name;
    try {
        TMemIniFile_Dot ini(ConfigFile_);
        ini.WriteString(kCommonSection, KeyLastSmart, name);
        ini.UpdateFile();
    } catch (const EFileError& e) {
        Report(e.what());
    }
}

std::string TInstrumentList::NewInstrumentName() const {
    // Returns the first free name from Instrument1 to Instrument8, matching what
    // IsValidInstrumentName accepts, or an empty string when all eight are taken.
    for (char d = '1'; d <= '8'; ++d) {
        std::string name = std::string("Instrument") + d;
        if (IndexOf(name) < 0) return name;
    }
    return {};
}

std::string TInstrumentList::NewDemoName() const {
    // Starts at Demo2, so Demo1 is never offered; returns an empty string when both Demo2 and
    // Demo3 exist.
    for (char d = '2'; d <= '3'; ++d) {
        std::string name = std::string("Demo") + d;
        if (IndexOf(name) < 0) return name;
    }
    return {};
}

bool TInstrumentList::IsIPAddressUsed(const TIpAddress& address) const {
    // Only LAN entries count, and their addresses are compared with SameIpAddress.
    return std::any_of(Entries_.begin(), Entries_.end(), [&](const TEntry& e) {
        return e.Prop.Kind == TInstrumentLinkKind::Tcp && SameIpAddress(e.Prop.IpAddress, address);
    });
}

std::string TInstrumentList::InstrumentDisplayName(int index) const {
    // An index out of range throws std::out_of_range through vector::at. With a label, the name
    // follows in brackets, as in "Bench  [Instrument2]".
    const TEntry& e = Entries_.at(static_cast<std::size_t>(index));
    if (e.Prop.Label.empty()) return e.Name;
    return e.Prop.Label + "  [" + e.Name + "]";
}

}  // namespace vt
