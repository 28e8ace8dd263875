/*
 * Builds and reads the identity of the instrument: model type, option bits, year, serial number,
 * software and FPGA versions, and network hardware address.
 * TInstrumentIdentityUnit::ReadIndividualData asks a connected instrument through TInstrumentLink
 * for its individual-data fields and versions. When the link is a demo one, it reads the identity
 * from the demo units ini file instead, and otherwise it clears the identity. Model types and
 * option bits are stored as flash codes, inverted for options, and are converted here in both
 * directions; the free helpers turn types and bits into display names through an optional language
 * lookup. Version strings are parsed into numeric parts so that IsVersionAtLeast can gate features
 * such as the address query.
 */
#include "link/InstrumentIdentity.h"
#include "core/AsciiText.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>

#include "core/Handlers.h"
#include "core/IniFiles.h"
#include "core/TextFiles.h"
#include "core/InternalError.h"
#include "core/DotNumberText.h"
#include "link/InstrumentLink.h"

namespace vt {

namespace {

// Source unit name passed with every internal error raised here.
constexpr const char* Unit = "_SHELL\\SRC\\Suo_Data";

// With no lookup set, the key itself is the shown text, so names still appear, untranslated.
std::string Lang(const TLangLookup& lang, std::string_view key) { return lang ? lang(key) : std::string(key); }


// A whole text as a decimal integer with an optional sign.
bool ParseDecimal(std::string_view text, long long& value) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    // from_chars also accepts a leading minus, so "-7" gives -7 and callers check the range; "+"
    // alone, "" and "12x" give false because the whole text must be consumed.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

// Reads up to `count` numbers from the front of `text` into `out`, each followed by any run of the
// separator characters. Stops at the end, at a character that is not a digit, or at a number that
// does not fit a 16-bit part.
void ReadVersionNumbers(std::string_view& text, std::int16_t* out, int count, std::string_view separators) {
    // A value that does not fit leaves its slot and the text unchanged, so the caller's -1 stays:
    // "3.70000.1" gives 3 and then stops.
    for (int i = 0; i < count && !text.empty() && IsDigit(text.front()); ++i) {
        std::size_t n = 0;
        while (n < text.size() && IsDigit(text[n])) ++n;
        int value = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + n, value);
        if (ec != std::errc() || value > INT16_MAX) return;
        out[i] = static_cast<std::int16_t>(value);
        text.remove_prefix(n);
        while (!text.empty() && separators.find(text.front()) != std::string_view::npos) text.remove_prefix(1);
    }
}

// Skips any leading text such as a prefix word, so "Ver 3.9" is read from its first digit.
void DropToFirstDigit(std::string_view& text) {
    while (!text.empty() && !IsDigit(text.front())) text.remove_prefix(1);
}

// Indexed by model type minus one, so only types 1 to 8 have names; GetModelName checks that range
// first.
constexpr std::array<std::string_view, 8> ModelNames = {
    "Veltrane L410", "Veltrane L420", "Veltrane L430", "Veltrane L415",
    "Veltrane L425", "Veltrane L435", "Veltrane L445", "Veltrane L300",
};

// Maps a single option bit to its language key; any other value, including a combination of bits,
// gives an empty key, which GetOptionName turns into an empty name.
std::string_view OptionKey(int bit) {
    switch (bit) {
    case optClockRecoveryTrig: return "optClockRecoveryTrig";
    case optPatSyncTrig: return "optPatSyncTrig";
    case optGenerators: return "optGenerators";
    case optOptics: return "optOptics";
    case optTDT: return "optTDT";
    case optJitter: return "optJitter";
    case optLAN: return "optLAN";
    default: return {};
    }
}

}  // namespace

// ------------------------------------------------------------------------------------------ versions

TSHW_Ver DefaultVersion() {
    // Fixed fallback version used for demo identities; its Parts and Numbers are set directly
    // rather than parsed from Text.
    TSHW_Ver v;
    v.Text = "1.1.1 (20 Jan 2008)";
    v.Parts = {1, 1, 1, -1};
    v.Numbers = {2008, 1, 20};
    return v;
}

// Only the text is set, so it can carry a reply such as "Timeout" while the numeric parts keep
// whatever TSHW_Ver starts with.
TSHW_Ver UnknownVersion(std::string text) {
    TSHW_Ver v;
    v.Text = std::move(text);
    return v;
}

void ParseVersionString(TSHW_Ver& version) {
    // Every part starts at -1 so that a number the text does not supply reads as unknown, which
    // IsVersionAtLeast treats as too old.
    version.Parts = {-1, -1, -1, -1};
    version.Numbers = {-1, -1, -1};
    std::string_view text = version.Text;
    DropToFirstDigit(text);
    // Version parts may be separated by blanks, commas, dashes, dots or underscores: "v3-9_4"
    // gives 3, 9, 4 and -1.
    ReadVersionNumbers(text, version.Parts.data(), 4, " ,-._");
    const auto open = text.find('(');
    // Only a parenthesised tail carries the second group of numbers; without a '(' the text
    // becomes empty and Numbers stay at -1.
    text = open == std::string_view::npos ? std::string_view() : text.substr(open);
    // The tail from '(' on must be longer than five characters, so "(1/2/3)" is read into 1, 2 and
    // 3, with '/' also allowed as a separator, while "(12)" is not read at all.
    if (text.size() > 5) {
        DropToFirstDigit(text);
        ReadVersionNumbers(text, version.Numbers.data(), 3, " ,-./_");
    }
}

// Compares parts up to highIndex from the most significant one; the first part that differs
// decides. Parts 3, 10, 2 against 3, 9, 4 give true at the second part; Parts 3, 9, -1 give false
// at the unknown third part.
bool IsVersionAtLeast(const TSHW_Ver& version, std::span<const int> values, int highIndex) {
    // highIndex must lie in 0..3 to index Parts, and values must hold at least highIndex + 1
    // numbers; anything else is an internal error, not a false result.
    if (highIndex < 0 || highIndex > 3 || values.size() < static_cast<std::size_t>(highIndex) + 1)
        VT_INTERNAL_ERROR(Unit, "IsVersionAtLeast: bad number of version parts");
    for (int i = 0; i <= highIndex; ++i) {
        const int part = version.Parts[static_cast<std::size_t>(i)];
        const int want = values[static_cast<std::size_t>(i)];
        if (part < 0) return false;
        if (part != want) return part > want;
    }
    // All compared parts are equal, so an exact match counts as at least.
    return true;
}

// The list length sets how many parts are compared; an empty list gives highIndex -1 and so an
// internal error.
bool IsVersionAtLeast(const TSHW_Ver& version, std::initializer_list<int> values) {
    return IsVersionAtLeast(version, std::span<const int>(values.begin(), values.size()),
                            static_cast<int>(values.size()) - 1);
}

// ---------------------------------------------------------------------------------------- models

std::uint8_t FlashCodeToType(std::uint8_t code) {
    // Codes 1 to 3 are types 1 to 3 unchanged; every other code maps to 3 minus the code in 8-bit
    // arithmetic, the inverse of GetModelFlashCode: 255 gives type 4, 251 gives type 8, and 0
    // gives type 3.
    if (code >= 1 && code <= 3) return code;
    return static_cast<std::uint8_t>(3 - code);
}

std::uint8_t GetModelFlashCode(std::uint8_t type) {
    // Type 0 has no flash code.
    if (type == 0) VT_INTERNAL_ERROR(Unit, "GetModelFlashCode: model type 0");
    if (type <= 3) return type;
    // 3 minus the type wraps in 8 bits: type 4 gives 255, type 6 gives 253.
    return static_cast<std::uint8_t>(3 - type);
}

std::string GetModelName(int type, int serial, bool withCode) {
    // Serial number 42 with a type of 1 to 3 is named as the matching type 4 to 6, and the flash
    // code shown is then that of the shifted type.
    if (serial == 42 && type >= 1 && type <= 3) type += 3;
    // Types outside 1..8 get kUnknownModelName rather than indexing past ModelNames.
    if (type < 1 || type > 8) return std::string(kUnknownModelName);
    std::string name(ModelNames[static_cast<std::size_t>(type - 1)]);
    // With withCode the flash code is appended: type 5 gets "  (254)".
    if (withCode) name += FormatDot("  (%d)", GetModelFlashCode(static_cast<std::uint8_t>(type)));
    return name;
}

double GetBandwidthGHz(bool flag) { return flag ? 12.0 : 8.0; }

// --------------------------------------------------------------------------------------- options

std::string GetOptionName(int type, int bit, bool withCode, const TLangLookup& lang) {
    // 255 stands for the basic set and is answered before the power-of-two check, which it would
    // fail.
    if (bit == 255) return " Basic  (255)";
    // Zero, negatives, values above 255 and combined bits are internal errors; GetOptionsText is
    // the one that takes a bit set.
    if (bit <= 0 || bit > 255 || !std::has_single_bit(static_cast<unsigned>(bit)))
        VT_INTERNAL_ERROR(Unit, "OptionNum must be power 2");
    // Types outside 1..7 have no option names, and neither do single bits that OptionKey does not
    // know.
    if (type < 1 || type > 7) return {};
    const std::string_view key = OptionKey(bit);
    if (key.empty()) return {};
    std::string name = Lang(lang, key);
    // The bit is shown as two hex digits after a tilde: bit 16 gives "  (~10)".
    if (withCode) name += FormatDot("  (~%.2x)", bit);
    return name;
}

std::string GetOptionsText(int type, int bits, bool withCode, const TLangLookup& lang) {
    std::string text;
    // Walks the eight single bits from 1 to 128 and appends each named one after " + ", so bits 0
    // give an empty text and a non-empty result always starts with " + ".
    for (int bit = 1; bit <= 128; bit <<= 1) {
        if ((bits & bit) == 0) continue;
        const std::string name = GetOptionName(type, bit, withCode, lang);
        if (!name.empty()) text += " + " + name;
    }
    return text;
}

// -------------------------------------------------------------------------------------- identity

std::string TInstrumentIdentity::GetInstrumentName() const {
    // Year 2008 takes a fixed name string instead of the model lookup.
    if (Year == 2008) return "Veltrane";
    return GetModelName(ModelType, SerialNo, false);
}

std::string TInstrumentIdentity::GetInstrumentKindName(const TLangLookup& lang) const {
    // The default kind holds for year 2008 and for types not listed below; types 2 and 5, and 3
    // and 6, share a kind, matching the shift by three between hardware revisions.
    std::string_view key = "SamplingOscilloscope";
    if (Year != 2008) {
        switch (ModelType) {
        case 2:
        case 5: key = "DigitalSignalsAnalyzer"; break;
        case 3:
        case 6: key = "OpticalAnalyzer"; break;
        case 7: key = "TdrAndOptical"; break;
        default: break;
        }
    }
    return Lang(lang, key);
}

std::string TInstrumentIdentity::BuildMainCaption(bool present, const TLangLookup& lang) const {
    // Without an instrument the caption is a fixed text; otherwise it joins the instrument name
    // and the kind, whose text goes through lang.
    if (!present) return "Morvex.    Instrument not connected";
    return "Morvex    " + GetInstrumentName() + "    " + GetInstrumentKindName(lang) + " 12 GHz";
}

TMacAddress FillInstrumentIdentity(const TInstrumentIdentity& identity) {
    // Only the last byte varies, taking the low eight bits of the serial number: serial 300 gives
    // 44.
    return {0x0A, 0x55, 0x01, 0x7E, 0x08, static_cast<std::uint8_t>(identity.SerialNo & 0xFF)};
}

// ---------------------------------------------------------------------------------- DemoUnits.ini

std::string DemoSection(std::string_view instrumentName) { return std::string(instrumentName) + " Instrument"; }

// Keys look like "Block 2 Year": the format leaves the trailing blank before the word.
std::string DemoKey(int block, std::string_view word) { return FormatDot("Block %d ", block) + std::string(word); }

namespace {

struct TDemoBlock {
    // Each default equals the value ReadDemoValue falls back to, so a block with none of its keys
    // present reads as these values.
    long long ModelCode = 255;
    long long OptionCode = 255;
    long long YearCode = 255;
    long long SerNo = 65535;

    // An all-zero block is skipped in favour of the next one.
    bool AllZero() const { return ModelCode == 0 && OptionCode == 0 && YearCode == 0 && SerNo == 0; }
    // True when every key is missing or holds its default, which ReadDemoIdentity treats as no
    // stored identity at all.
    bool NothingStored() const { return ModelCode == 255 && OptionCode == 255 && YearCode == 255 && SerNo == 65535; }
};

long long ReadDemoValue(const TMemIniFile_Dot& ini, const std::string& section, const std::string& key, long long def,
                        long long max, const std::function<void(const std::string&)>& message) {
    // Read as a floating-point number so that fractions, negatives and too-large values can all be
    // caught here.
    const double v = ini.ReadFloatOrDefault(section, key, static_cast<double>(def), message);
    // Only whole numbers from 0 to max are accepted: with max 255, "12" gives 12, while "12.5",
    // "-1" and "300" give the default and a message.
    if (v >= 0 && v <= static_cast<double>(max) && v == std::floor(v)) return static_cast<long long>(v);
    if (message)
        message(std::string(kDemoUnitsFileName) + ": [" + section + "] " + key + "=" + ini.ReadString(section, key, "") +
                " is out of its range 0.." + std::to_string(max) + "; the default " + std::to_string(def) + " is used");
    return def;
}

TDemoBlock ReadDemoBlock(const TMemIniFile_Dot& ini, const std::string& section, int block,
                         const std::function<void(const std::string&)>& message) {
    TDemoBlock b;
    // The ranges match those ReadIndividualData applies to the instrument's own reply fields.
    b.ModelCode = ReadDemoValue(ini, section, DemoKey(block, "ModelFlashCode"), 255, 255, message);
    b.OptionCode = ReadDemoValue(ini, section, DemoKey(block, "OptionCode"), 255, 255, message);
    b.YearCode = ReadDemoValue(ini, section, DemoKey(block, "Year"), 255, 63535, message);
    b.SerNo = ReadDemoValue(ini, section, DemoKey(block, "SerNo"), 65535, 65535, message);
    return b;
}

}  // namespace

// Builds an identity from the demo units ini file, taking the first usable block of the
// instrument's section; with no usable block a fixed fallback identity is returned.
TInstrumentIdentity ReadDemoIdentity(const std::filesystem::path& dataRoot, std::string_view instrumentName,
                                     const std::function<void(const std::string&)>& message) {
    // A file that cannot be read (no regular file, say) is said and read as an empty one.
    TMemIniFile_Dot ini;
    try {
        ini = TMemIniFile_Dot(dataRoot / kDemoUnitsFileName);
    } catch (const EFileError& e) {
        if (message) message(e.what());
    }
    const std::string section = DemoSection(instrumentName);
    TInstrumentIdentity id;
    // These values stand when the section holds nothing, or only all-zero blocks.
    id.BlockNo = 0;
    id.ModelType = 4;
    id.Options = 0;
    id.Year = 2009;
    id.SerialNo = 1;

    int chosen = 0;
    TDemoBlock block = ReadDemoBlock(ini, section, 1, message);
    // A block 1 with nothing stored leaves chosen at 0; a block 1 with all four values zero passes
    // the choice to blocks 2 to 4, taking the first that is not all zero.
    if (!block.NothingStored()) {
        chosen = 1;
        if (block.AllZero()) {
            chosen = 0;
            for (int n = 2; n <= 4 && chosen == 0; ++n) {
                block = ReadDemoBlock(ini, section, n, message);
                if (!block.AllZero()) chosen = n;
            }
        }
    }
    if (chosen != 0) {
        id.BlockNo = static_cast<std::uint8_t>(chosen);
        // The stored code goes through FlashCodeToType: 254 becomes type 5, and 2 becomes 2, then
        // 5 below.
        std::uint8_t type = FlashCodeToType(static_cast<std::uint8_t>(block.ModelCode));
        // Demo instruments are always of the second hardware revision.
        if (type >= 1 && type <= 3) type = static_cast<std::uint8_t>(type + 3);
        id.ModelType = type;
        // The year is stored as an offset from 2000 and raised to at least 2009: code 5 gives
        // 2009, code 12 gives 2012.
        id.Year = static_cast<std::uint16_t>(std::max<long long>(2000 + block.YearCode, 2009));
        // Option bits are stored inverted: code 0xFE gives options 0x01.
        id.Options = static_cast<std::uint8_t>(~block.OptionCode & 0xFF);
        id.SerialNo = static_cast<std::uint16_t>(block.SerNo);
    }
    // Demo identities carry the fixed default versions; only the first number of the FPGA version
    // is cleared to -1.
    id.SWVersion = DefaultVersion();
    id.FPGAVersion = DefaultVersion();
    id.FPGAVersion.Numbers[0] = -1;
    // Set last because it takes the low byte of the SerialNo chosen above.
    id.MacAddress = FillInstrumentIdentity(id);
    return id;
}

// Writes one block's raw codes in the forms ReadDemoIdentity decodes: a flash code, an inverted
// option code and a year offset from 2000.
void WriteDemoIdentity(const std::filesystem::path& dataRoot, std::string_view instrumentName, int block,
                       int modelFlashCode, bool eraseSection, int serialNo, int yearCode, int optionCode) {
    // Unlike ReadDemoIdentity, no EFileError is caught here, so a file that cannot be read reaches
    // the caller.
    TMemIniFile_Dot ini(dataRoot / kDemoUnitsFileName);
    const std::string section = DemoSection(instrumentName);
    // Erasing drops every block of the section, so afterwards only this block is stored.
    if (eraseSection) ini.EraseSection(section);
    ini.WriteInteger(section, DemoKey(block, "ModelFlashCode"), modelFlashCode);
    ini.WriteInteger(section, DemoKey(block, "OptionCode"), optionCode);
    ini.WriteInteger(section, DemoKey(block, "Year"), yearCode);
    ini.WriteInteger(section, DemoKey(block, "SerNo"), serialNo);
    // All four keys are set in memory before the single update of the file.
    ini.UpdateFile();
}

// -------------------------------------------------------------------------------------- command line

bool HasCommandLineParam(std::span<const std::string> params, std::string_view name) {
    // Each parameter is compared whole and case-insensitively; there is no prefix or value
    // matching, and an empty list gives false.
    return std::any_of(params.begin(), params.end(), [&](const std::string& p) { return SameText(p, name); });
}

// ----------------------------------------------------------------------------- the identity unit

TInstrumentIdentityUnit::TInstrumentIdentityUnit(TInstrumentLink& link, std::filesystem::path dataRoot)
    : Link_(link), DataRoot_(std::move(dataRoot)) {}

// Messages are dropped while no ShowMessage handler is set.
void TInstrumentIdentityUnit::Message(const std::string& text) const {
    if (ShowMessage) ShowMessage(text);
}

namespace {

// One field of the identity reply: leading blanks dropped; up to the next blank (dropped with it), or
// the whole rest, which then stays for the fields that follow.
std::string_view NextField(std::string_view& rest) {
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    // The blank is searched only after leading blanks are stripped, so several blanks between
    // fields count as one separator.
    const auto blank = rest.find(' ');
    if (blank == std::string_view::npos) return rest;
    const std::string_view field = rest.substr(0, blank);
    rest.remove_prefix(blank + 1);
    return field;
}

// A field within 0..max, else false (the reply is then bad).
bool ReadField(std::string_view& rest, long long max, long long& value) {
    // value is zeroed first, so a bad field adds 0 to the identity while its failure shows in the
    // return.
    value = 0;
    long long v = 0;
    if (!ParseDecimal(NextField(rest), v) || v < 0 || v > max) return false;
    value = v;
    return true;
}

}  // namespace

// Refreshes Identity from the instrument, or from the demo file or an empty identity when none is
// connected. Returns false when the instrument did not answer or the link was lost during the
// reads, and Identity then keeps its earlier value.
bool TInstrumentIdentityUnit::ReadIndividualData(std::string_view instrumentName) {
    if (!Link_.IsInstrumentConnected()) {
        if (Link_.LinkKind() == TInstrumentLinkKind::Demo) {
            Identity = ReadDemoIdentity(DataRoot_, instrumentName, ShowMessage);
        } else {
            ClearIdentity();
        }
        return true;
    }
    // Sampled first so that only a loss during this read counts, not an error state that already
    // stood.
    const bool lostBefore = Link_.CommErrorFlag();
    const TReply reply = Link_.QueryCommand("Info:IndivData?");
    if (reply.TimedOut()) return false;

    std::string_view rest = reply.Text;
    long long block = 0, code = 0, options = 0, year = 0, serial = 0;
    bool good = ReadField(rest, 255, block);
    // The type is tracked apart so that a good model code survives a bad field elsewhere in the
    // reply.
    const bool typeGood = ReadField(rest, 255, code);
    good = typeGood && good;
    // Each ReadField call stands before the && so that it always runs and consumes its field after
    // an earlier failure; otherwise later fields would be read from the wrong position.
    good = ReadField(rest, 255, options) && good;
    good = ReadField(rest, 63535, year) && good;
    good = ReadField(rest, 65535, serial) && good;

    // A reply "1 254 253 12 1234" gives block 1, model type 5, options 0x02, year 2012 and serial
    // 1234.
    TInstrumentIdentity id;
    id.BlockNo = static_cast<std::uint8_t>(block);
    id.ModelType = typeGood ? FlashCodeToType(static_cast<std::uint8_t>(code)) : 0;
    id.Options = static_cast<std::uint8_t>(~options & 0xFF);
    id.Year = static_cast<std::uint16_t>(2000 + year);
    id.SerialNo = static_cast<std::uint16_t>(serial);
    // The block-255 warning is shown once per unit, and only for an otherwise well-formed reply.
    if (good && id.BlockNo == 255 && !Block255Shown_) {
        Block255Shown_ = true;
        Message("The individual data block of the instrument is 255: its firmware must be reflashed with "
                "version 3.10.4 or later.");
    }
    // A bad reply, or block 0 or 255, keeps only the model type; the other fields fall back to no
    // options, year 2000 and serial 0.
    if (!good || id.BlockNo == 0 || id.BlockNo == 255) {
        id.BlockNo = 0;
        id.Options = 0;
        id.Year = 2000;
        id.SerialNo = 0;
    }

    const TReply sw = Link_.QueryCommand("Info:GetVer:SW?");
    if (sw.TimedOut()) {
        // A timed-out answer keeps its shown text: "Timeout" when nothing came, or the
        // instrument's own timeout answer.
        id.SWVersion = UnknownVersion(sw.ShownText());
    } else {
        id.SWVersion.Text = sw.Text;
        ParseVersionString(id.SWVersion);
    }
    const std::int32_t fpga = Link_.QueryInt("Info:GetVer:FPGAFW");
    // A failed or negative FPGA number gives an unknown version; otherwise the number becomes
    // "0.<n>" so that it parses like a version: 37 gives Parts 0, 37, -1, -1 and no further
    // numbers.
    if (fpga == QueryFailedInt || fpga < 0) {
        id.FPGAVersion = UnknownVersion();
    } else {
        id.FPGAVersion.Text = "0." + std::to_string(fpga);
        ParseVersionString(id.FPGAVersion);
    }
    // A link lost on the way (a later query unanswered) gave no identity: the one read before stays.
    const auto lost = [&] { return !lostBefore && Link_.CommErrorFlag(); };
    if (lost()) return false;
    // Identity is set before the address query because GetInstrumentMacAddress reads its SWVersion
    // and SerialNo; if that query loses the link, the previous identity is restored.
    const TInstrumentIdentity previous = Identity;
    Identity = id;
    if (Identity.HasOptLAN()) Identity.MacAddress = GetInstrumentMacAddress();
    if (!lost()) return true;
    Identity = previous;
    return false;
}

TMacAddress TInstrumentIdentityUnit::GetInstrumentMacAddress() {
    // Software older than 3.9.4, or a version that did not parse, gets an address built from a
    // fixed prefix and the serial's low byte; newer instruments are asked.
    if (!IsVersionAtLeast(Identity.SWVersion, {3, 9, 4}))
        return {0x05, 0x55, 0x01, 0x7E, 0x08, static_cast<std::uint8_t>(Identity.SerialNo & 0xFF)};
    std::string reply = Link_.QueryCommand("Info:TCPIP:GETMAC?").Text;
    // Dots become blanks so that dotted and blank-separated replies split into the same tokens.
    std::replace(reply.begin(), reply.end(), '.', ' ');
    TMacAddress mac;
    // Bytes the reply does not supply stay 255: "10 20 30" gives 10, 20, 30, 255, 255, 255.
    mac.fill(255);
    std::string_view rest = reply;
    for (std::uint8_t& byte : mac) {
        while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
        const auto blank = rest.find(' ');
        const std::string_view token = rest.substr(0, blank);
        long long v = 0;
        // A byte that does not parse, or does not fit, ends the reading.
        if (!ParseDecimal(token, v) || v < 0 || v > 255) break;
        byte = static_cast<std::uint8_t>(v);
        // The blank stays in rest and is stripped at the top of the next round; the last token
        // empties rest.
        rest.remove_prefix(blank == std::string_view::npos ? rest.size() : blank);
    }
    return mac;
}

}  // namespace vt
