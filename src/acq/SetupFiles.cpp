/*
 * Writes every saveable setting of the command tree as lines, to a setup file or to the in-memory
 * factory list, and reads them back. A recall reads the file up to a size cap and checks it with
 * CheckSetupText. Only when the whole file passes are the kept lines applied, in one undo step,
 * through ApplySetupLines. RecallSetup chooses the default file, the factory list or the power-off
 * file by kind, then runs the instrument start's holdoff-tracking row. Each failure becomes a
 * language text naming the path, which is shown, handed back, or both.
 */
#include "acq/SaveRecall.h"

#include <system_error>

#include "acq/HeldRuns.h"
#include "core/AsciiText.h"
#include "core/CommandTree.h"
#include "core/DisplaySettingKeys.h"
#include "core/FileNamePlacement.h"
#include "core/SettingReaders.h"
#include "core/Shell.h"
#include "core/TextFiles.h"
#include "core/TextHelpers.h"
#include "core/TimebaseSettingKeys.h"
#include "core/UndoBuffer.h"
#include "link/UtilSettings.h"

namespace vt {

namespace fs = std::filesystem;

namespace {

// Both setup file names share this instrument part, so a default and a power-off file of the same
// instrument differ only in their prefix.
std::string InstrumentFilePart(std::string_view name) { return FileNameEscaped(RemoveBlanks(name)); }

// Only the text is upper-cased, so part must already be given in upper case to match.
bool ContainsNoCase(std::string_view text, std::string_view part) {
    return UpperCase(text).find(part) != std::string::npos;
}

// Whether a value holds a ";" outside quotes: a second command on the line.
bool HoldsSecondCommand(std::string_view value) {
    // Each quote toggles the state. For the value `"a;b";1`, the first ";" is inside quotes and
    // ignored, and the one after the closing quote returns true.
    bool quoted = false;
    for (const char c : value) {
        if (c == '"') quoted = !quoted;
        if (c == ';' && !quoted) return true;
    }
    return false;
}

// A line a recall may apply: one value of a saveable setting of this tree, never an action.
bool AppliesAsSetting(TCommandTree& tree, std::string_view header, std::string_view value) {
    // A leading "*" or ":" refuses the header outright. SHADOW, FLASH: and INSTR: refuse it
    // anywhere in the header, in any case.
    if (header.empty() || header.front() == '*' || header.front() == ':') return false;
    if (ContainsNoCase(header, "SHADOW") || ContainsNoCase(header, "FLASH:") || ContainsNoCase(header, "INSTR:"))
        return false;
    if (HoldsSecondCommand(value)) return false;
    // A header the tree cannot resolve, or one whose handler is marked NoSave, is skipped. The
    // three handler kinds excluded below are refused as well.
    THandler* h = tree.Resolve(header);
    if (!h || h->NoSave()) return false;
    return !dynamic_cast<TRightCommandHandler*>(h) && !dynamic_cast<TMainCommandHandler*>(h) &&
           !dynamic_cast<TGpibStringHandler*>(h);
}

// One undo step for the whole list (the mask object's state first), the lines applied, the delay
// controls refreshed from their settings.
void ApplySetupLines(TShell& shell, const std::vector<std::string>& lines) {
    TCommandTree* tree = shell.CommandTree();
    if (!tree) return;
    // A held run puts its set-up back first, so that the recalled setup is what stays.
    HeldRunsOf(shell).EndFromOutside(THeldRunEnd::Recall);
    // The undo step is begun before the mask object records its state, so that state and every
    // applied line fall into the same step.
    if (TUndoBuffer* undo = shell.UndoBuffer()) undo->BeginStep();
    if (auto* mask = FindSettingAs<TComplexObjectHandler>(tree, MaskKeys.Object)) mask->SaveStateForUndo(true);
    tree->Root().LoadAllSettings(lines);
    // Loading the settings does not itself refresh these controls, so the delay and bit delay
    // handlers notify their switchers afterwards.
    for (const TRealKey* key : {&TimebaseKeys.Delay, &TimebaseKeys.BitDelay})
        if (THandler* h = FindSettingAs<THandler>(tree, *key)) h->NotifySwitchers();
}

}  // namespace

// ------------------------------------------------------------------------------------------ setups

std::string FormatLangText(std::string text, std::string_view value) {
    // "%s" is tried before "%d", whatever their positions, and only the first occurrence is
    // replaced. A text holding neither mark comes back unchanged.
    for (const char* mark : {"%s", "%d"}) {
        const std::size_t at = text.find(mark);
        if (at != std::string::npos) return text.replace(at, 2, value);
    }
    return text;
}

std::string DefaultSetupFileName(const TShell& shell) {
    return shell.Folders.SetupFilesFolder + "~SetpDefaultFor" + InstrumentFilePart(shell.StartInstrumentName) + ".set";
}

std::string PowerOffSetupFileName(const TShell& shell) {
    return shell.Folders.SetupFilesFolder + "~SetpPwrOffFor" + InstrumentFilePart(shell.StartInstrumentName) + ".set";
}

bool SaveSetupFile(TShell& shell, const std::string& path, bool showErrors) {
    TCommandTree* tree = shell.CommandTree();
    std::vector<std::string> list;
    // Without a tree the list stays empty, and the throw below takes the same failure path as a
    // failed write.
    if (tree) tree->Root().SaveAllSettings(list);
    std::string text;
    for (const std::string& line : list) {
        text += line;
        text += '\n';
    }
    try {
        if (!tree) throw EFileError("no settings");
        // The folder is made below the install folder before the write, so a first save into a new
        // folder can succeed.
        MakeFolderBelowRoot(path, shell.Folders.InstallFolder);
        WriteFileAtomic(path, text);
    } catch (const EFileError&) {
        if (showErrors) shell.User().ShowMessage(FormatLangText(shell.LangStr("File___NotSaved"), path));
        return false;
    }
    return true;
}

TSetupFileCheck CheckSetupText(TShell& shell, std::string_view bytes) {
    TSetupFileCheck check;
    // Clearing the lines means a damaged result never carries the lines read before the fault.
    auto damaged = [&check] {
        check.Damaged = true;
        check.Lines.clear();
        return check;
    };
    // All raw bytes are scanned before decoding, so one bad byte anywhere refuses the file even
    // when good lines precede it.
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 && c != '\t' && c != '\r' && c != '\n') return damaged();
    }
    TCommandTree* tree = shell.CommandTree();
    const std::string text = DecodeText(bytes);
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + pos, end - pos);
        // When the last line has no line end, end equals the size and pos moves one past it, so
        // that line still counts and the loop ends.
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::size_t first = line.find_first_not_of(" \t");
        // Blank and whitespace-only lines are passed over without being counted as skipped.
        if (first == std::string_view::npos) continue;
        line.remove_prefix(first);
        // The header ends at the first space and the rest is the value. A line such as
        // "CH1:SCALE", with no space, damages the whole file.
        const std::size_t blank = line.find(' ');
        if (blank == std::string_view::npos) return damaged();
        // Without a tree, every line is counted as skipped.
        if (!tree || !AppliesAsSetting(*tree, line.substr(0, blank), line.substr(blank + 1))) {
            ++check.SkippedLines;
            continue;
        }
        check.Lines.emplace_back(line);
    }
    // A file without a line of text (empty, or line ends only) holds no setup.
    if (check.Lines.empty() && check.SkippedLines == 0) return damaged();
    return check;
}

std::string FileOpenFailure(const TShell& shell, const std::string& path, const EFileError& error) {
    std::string text = FormatLangText(shell.LangStr("File___NotFound"), path);
    // A missing file gets only the not-found text. Any other error appends its cause.
    if (error.Missing()) return text;
    // The cause without the path it repeats.
    std::string_view cause = error.what();
    const std::string named = "\"" + path + "\": ";
    // A cause such as `open "x.set": denied` becomes just "denied", because the path is already in
    // the text.
    if (const std::size_t at = cause.find(named); at != std::string_view::npos) cause.remove_prefix(at + named.size());
    return text.append(": ").append(cause);
}

std::string FileDamagedText(const TShell& shell, const std::string& path) {
    return FormatLangText(shell.LangStr("FileSDamaged"), path);
}

bool RecallSetupFile(TShell& shell, const std::string& path, bool showErrors, std::string* failure) {
    if (failure) failure->clear();
    auto fail = [&](std::string text) {
        if (showErrors) shell.User().ShowErrorDlg(text);
        if (failure) *failure = std::move(text);
        return false;
    };
    std::string bytes;
    try {
        // Reading one byte past the limit lets the size check below tell a file over the limit
        // from one exactly at it.
        bytes = ReadFileBytes(path, static_cast<std::size_t>(MaxSetupFileBytes) + 1);
    } catch (const EFileError& e) {
        return fail(FileOpenFailure(shell, path, e));
    }
    // The limit is 1u << 20 = 1048576 bytes, so a file of 1048577 bytes or more counts as damaged.
    if (bytes.size() > MaxSetupFileBytes) return fail(FileDamagedText(shell, path));
    const TSetupFileCheck check = CheckSetupText(shell, bytes);
    if (check.Damaged) return fail(FileDamagedText(shell, path));
    if (!shell.CommandTree()) return fail(FormatLangText(shell.LangStr("File___NotFound"), path));
    // Nothing is applied before the whole file has passed, so a refused file changes no setting.
    ApplySetupLines(shell, check.Lines);
    return true;
}

bool SaveSetup(TShell& shell, int kind, bool showErrors) {
    switch (kind) {
        case SetupKindDefault: return SaveSetupFile(shell, DefaultSetupFileName(shell), showErrors);
        case SetupKindFactory:
            // The list is refilled from scratch and the result is always true. Without a tree it
            // is left empty.
            shell.FactorySetup.clear();
            if (TCommandTree* tree = shell.CommandTree()) tree->Root().SaveAllSettings(shell.FactorySetup);
            return true;
        default: return SaveSetupFile(shell, PowerOffSetupFileName(shell), showErrors);
    }
}

bool RecallSetup(TShell& shell, int kind, bool showErrors, std::string* failure) {
    if (failure) failure->clear();
    bool done = true;
    switch (kind) {
        case SetupKindDefault:
            done = RecallSetupFile(shell, DefaultSetupFileName(shell), showErrors, failure);
            // The link defaults follow the default and factory recalls even when the file recall
            // failed. The power-off recall does not apply them.
            ApplyGssDefaultsForLink(shell);
            break;
        case SetupKindFactory:
            ApplySetupLines(shell, shell.FactorySetup);
            ApplyGssDefaultsForLink(shell);
            break;
        // Kind 2 and every other value not handled above use the power-off file, matching
        // SaveSetup.
        default: done = RecallSetupFile(shell, PowerOffSetupFileName(shell), showErrors, failure); break;
    }
    // This row runs after every kind of recall, whether or not it succeeded.
    shell.InstrumentStartSteps.RunRow(shell, TInstrumentStartRow::UpdateHoldoffTracking);
    return done;
}

}  // namespace vt
