/*
 * Keeps a 32-bit bitmap whose rows are written directly, draws text into it, and tracks which
 * pixels must reach a window through a sink. Text drawing first tries glyph pixels learnt per font
 * for digits, spaces and slashes, and uses QPainter only when those cannot reproduce the painter's
 * exact result. The learning draws each letter, pair and some longer runs into a black probe and
 * compares them with composed glyphs. Screens group writes between BeginUpdate and EndUpdate into
 * one dirty rectangle, which the outermost EndUpdate copies once.
 */
#include "display/DrawingSurfaces.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include "core/InternalError.h"
#include "display/LargePages.h"

namespace vt {

namespace {

// SetSize clamps each side to the range 0 to this value, so a negative side gives an empty bitmap.
constexpr int MaxSide = 65535;

// The probe the count letters are learnt in: any opaque ink, the text's top left well inside.
constexpr QRgb ProbeInk = 0xFF3A7BC4;
constexpr int ProbeLeft = 16;
constexpr int ProbeTop = 8;
constexpr int ProbeWidth = 256;

// The text as DrawText has the painter draw it, into a black probe, its pen position phase 64ths
// into the pixel ProbeLeft.
QImage Probe(const QFont& font, int ascent, int height, const QString& text, int phase = 0) {
    // The probe is 256 pixels wide and the font's height plus 8 rows above and below; placing the
    // baseline at ProbeTop + ascent puts the text's top at row 8. For example, phase 32 puts the
    // pen at x = 16.5.
    QImage image(ProbeWidth, height + 2 * ProbeTop, QImage::Format_RGB32);
    image.fill(0xFF000000);
    QPainter painter(&image);
    painter.setClipRect(0, 0, image.width(), image.height());
    painter.setFont(font);
    painter.setPen(QColor::fromRgb(ProbeInk));
    painter.drawText(QPointF(ProbeLeft + phase / 64.0, ProbeTop + ascent), text);
    return image;
}

// Index of a count letter, or -1.
int CountLetterIndex(char16_t c) {
    // The indices follow the order of CountLetters: '0' to '9' give 0 to 9, space gives 10 and
    // slash gives 11.
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c == u' ') return 10;
    if (c == u'/') return 11;
    return -1;
}

}  // namespace

// Cells are inclusive, but the tests are strict, so cells that share only an edge stay. For
// example, a shown cell spanning columns 0 to 10 and a new cell spanning 10 to 20 fail cell.Left <
// s.Cell.Right, so the shown text is kept.
void ForgetOverlapping(std::vector<TShownText>& shown, TPixelRect cell) {
    std::erase_if(shown, [&cell](const TShownText& s) {
        return s.Cell.Left < cell.Right && cell.Left < s.Cell.Right && s.Cell.Top < cell.Bottom &&
               cell.Top < s.Cell.Bottom;
    });
}

// ---------------------------------------------------------------------------------------------------
TSLBMP::TSLBMP() : Font_(TCountGlyphBook::CanvasFont()) {}

void TSLBMP::SetSize(int width, int height) {
    width = std::clamp(width, 0, MaxSide);
    height = std::clamp(height, 0, MaxSide);
    Width_ = width;
    Height_ = height;
    // The pixel count is computed in size_t so that 65535 × 65535 does not overflow int.
    AssignOnLargePages(Pixels_, static_cast<std::size_t>(width) * static_cast<std::size_t>(height), clBlack.ToPixel());
    // Each resize rebuilds the row table, so row pointers taken before it must not be kept.
    Rows_.resize(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        Rows_[static_cast<std::size_t>(y)] = Pixels_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    if (width > 0 && height > 0) {
        // The image shares the pixel memory with a stride of width × 4 bytes; a zero-sized side
        // leaves a null image instead.
        Image_ = QImage(reinterpret_cast<uchar*>(Pixels_.data()), width, height,
                        static_cast<qsizetype>(width) * 4, QImage::Format_RGB32);
    } else {
        Image_ = QImage();
    }
}

void TSLBMP::Fill(TPixelRect rect, TColor colour) {
    rect = Intersect(rect, Bounds());
    if (rect.Empty()) return;
    const std::uint32_t pixel = colour.ToPixel();
    // Rectangles are inclusive, so each filled run ends at Right + 1.
    for (int y = rect.Top; y <= rect.Bottom; ++y) std::fill(Row(y) + rect.Left, Row(y) + rect.Right + 1, pixel);
}

TSLBMP::TFontMeasures& TSLBMP::Measures() const {
    // Looks up the entry for the current canvas font, or adds one whose letter advances are all -1
    // (not yet measured).
    for (TFontMeasures& m : Measures_)
        if (m.Font == Font_) return m;
    // The strips narrow their letters in a few steps: a handful of fonts at most.
    if (Measures_.size() >= 16) Measures_.clear();
    Measures_.push_back({Font_, QFontMetrics(Font_), {}, {}, nullptr});
    Measures_.back().LetterAdvances.fill(-1);
    return Measures_.back();
}

int TSLBMP::TextWidth(const QString& text) const {
    TFontMeasures& m = Measures();
    if (const auto known = m.Widths.constFind(text); known != m.Widths.cend()) return *known;
    // Ever new texts start the table over rather than grow it.
    if (m.Widths.size() >= 1024) m.Widths.clear();
    const int width = m.Metrics.horizontalAdvance(text);
    m.Widths.insert(text, width);
    return width;
}

bool TSLBMP::TextFits(const QString& text, int room) const {
    TFontMeasures& m = Measures();
    long bound = 0;
    for (const QChar c : text) {
        // A letter outside Latin-1 has no slot in the advance table, so the exact shaped width
        // decides.
        if (c.unicode() > 0xFF) return TextWidth(text) <= room;
        int& advance = m.LetterAdvances[c.unicode()];
        if (advance < 0) advance = m.Metrics.horizontalAdvance(c);
        // The extra pixel per letter allows for kerning. For example, with room 20 and "12" at 6
        // pixels each, the bound reaches 14 and the text fits without shaping.
        bound += advance + 1;
        if (bound > room) return TextWidth(text) <= room;
    }
    return true;
}

// The height comes from the font alone; the text does not affect it.
int TSLBMP::TextHeight(const QString&) const { return Measures().Metrics.height(); }

std::shared_ptr<TSLBMP::TCountGlyphs> TSLBMP::LearnCountGlyphs(const QFont& font) {
    auto glyphs = std::make_shared<TCountGlyphs>();
    TCountGlyphs& g = *glyphs;
    g.Font = font;
    const QFontMetrics metrics(font);
    g.Ascent = metrics.ascent();
    g.Height = metrics.height();
    const QFontMetricsF exact(font);
    constexpr auto Count = CountLetters.size();
    // The painter places the letters at sums of their advances, kept in 64ths of a pixel.
    for (std::size_t k = 0; k < Count; ++k) {
        // Advances are kept in 64ths of a pixel; for example, 6 pixels becomes 384. An advance
        // that is fractional in 64ths, negative or above 64 pixels returns early, leaving the font
        // unusable.
        const qreal advance = exact.horizontalAdvance(QChar(static_cast<char16_t>(CountLetters[k]))) * Phases;
        if (advance != std::round(advance) || advance < 0 || advance > 64 * Phases) return glyphs;
        g.Advances[k] = static_cast<int>(advance);
    }
    // Usable is set before the probes because CountGlyph clears it when it meets a smoothed pixel.
    // That makes same() fail and blocks the later checks.
    g.Usable = true;
    const int ascent = g.Ascent;
    const int height = g.Height;
    const auto same = [&](const std::u16string& text) {
        std::vector<std::uint8_t> letters;
        for (const char16_t c : text) letters.push_back(static_cast<std::uint8_t>(CountLetterIndex(c)));
        QImage composed(ProbeWidth, height + 2 * ProbeTop, QImage::Format_RGB32);
        composed.fill(0xFF000000);
        const bool drawn = ComposeCount(g, letters, ProbeLeft, ProbeTop, [&](int x, int y) {
            if (composed.valid(x, y)) composed.setPixel(x, y, ProbeInk);
        });
        // The text is usable only when composing succeeded and every probe pixel equals the
        // painter's.
        return drawn && Probe(font, ascent, height, QString::fromStdU16String(text)) == composed;
    };
    // A pair's kerning is what it adds to the two advances.
    for (std::size_t a = 0; a < Count && g.Usable; ++a)
        for (std::size_t b = 0; b < Count && g.Usable; ++b) {
            const std::u16string pair = {static_cast<char16_t>(CountLetters[a]), static_cast<char16_t>(CountLetters[b])};
            // For example, if the pair measures 784 64ths and each letter 384, the kerning is 16.
            // A pair whose kerning is fractional or above 16 pixels is skipped, and its PairKnown
            // stays false.
            const qreal kerning = exact.horizontalAdvance(QString::fromStdU16String(pair)) * Phases - g.Advances[a] - g.Advances[b];
            if (kerning != std::round(kerning) || std::abs(kerning) > 16 * Phases) continue;
            g.Kerning[a][b] = static_cast<int>(kerning);
            g.PairKnown[a][b] = same(pair);
        }
    // Longer runs of known pairs must be drawn as the painter draws them too.
    for (const std::u16string& text : {std::u16string(u"10 / 65"), std::u16string(u"    1234"), std::u16string(u"11 / 111"),
                                       std::u16string(u"9876543210 / 0123456789"), std::u16string(u"2047 / 2048")}) {
        bool known = true;
        for (std::size_t i = 1; i < text.size(); ++i)
            known = known && g.PairKnown[static_cast<std::size_t>(CountLetterIndex(text[i - 1]))]
                                        [static_cast<std::size_t>(CountLetterIndex(text[i]))];
        // Runs are checked only when all their pairs are known; a single mismatch makes the whole
        // font unusable.
        if (g.Usable && known && !same(text)) g.Usable = false;
    }
    return glyphs;
}

const std::vector<TSLBMP::TCountGlyphs::TOffset>* TSLBMP::CountGlyph(TCountGlyphs& g, std::size_t letter, int phase) {
    // Slots are indexed by letter × 64 + phase; for example, letter 3 at phase 12 uses slot 204.
    const std::size_t i = letter * Phases + static_cast<std::size_t>(phase);
    if (g.Known[i]) return &g.Pixels[i];
    const QImage image = Probe(g.Font, g.Ascent, g.Height,
                               QString(QChar(static_cast<char16_t>(CountLetters[letter]))), phase);
    std::vector<TCountGlyphs::TOffset>& pixels = g.Pixels[i];
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Only the black background is skipped; every other pixel must be exactly the probe
            // ink.
            if (row[x] == 0xFF000000) continue;
            // Smoothed glyphs blend the pen into what lies below: they are left to the painter.
            if (row[x] != ProbeInk) {
                g.Usable = false;
                return nullptr;
            }
            // Offsets are relative to the pixel holding the pen and to the text's top.
            pixels.push_back({static_cast<std::int16_t>(x - ProbeLeft), static_cast<std::int16_t>(y - ProbeTop)});
        }
    }
    g.Known[i] = true;
    return &pixels;
}

template <class FSet>
bool TSLBMP::ComposeCount(TCountGlyphs& g, std::span<const std::uint8_t> letters, int x, int y, FSet&& set) {
    // The pen moves in 64ths so that fractional advances and kerning add up exactly as in the
    // painter.
    int pen = x * Phases;
    for (std::size_t i = 0; i < letters.size(); ++i) {
        const std::uint8_t k = letters[i];
        // The pixel the pen is in and how far into it (a pen left of 0 too).
        const int pixel = pen >= 0 ? pen / Phases : -((-pen + Phases - 1) / Phases);
        const auto* pixels = CountGlyph(g, k, pen - pixel * Phases);
        if (!pixels) return false;
        for (const TCountGlyphs::TOffset& o : *pixels) set(pixel + o.Dx, y + o.Dy);
        pen += g.Advances[k];
        // Kerning applies between neighbours only, so the last letter adds just its advance.
        if (i + 1 < letters.size()) pen += g.Kerning[k][letters[i + 1]];
    }
    return true;
}

bool TSLBMP::DrawCount(TPixelRect clip, int x, int y, const QString& text) {
    constexpr std::size_t MaxLetters = 32;
    // The letters go into a fixed array of 32 entries, so a longer text falls back to shaping.
    if (text.size() > static_cast<qsizetype>(MaxLetters)) return false;
    std::array<std::uint8_t, MaxLetters> letters;
    std::size_t n = 0;
    for (const QChar c : text) {
        const int k = CountLetterIndex(c.unicode());
        if (k < 0) return false;
        letters[n++] = static_cast<std::uint8_t>(k);
    }
    TFontMeasures& m = Measures();
    // The glyphs come from the shared book when one is set; otherwise the bitmap learns them
    // itself. Either way they are kept in the font's measures entry.
    if (!m.Glyphs) m.Glyphs = Book_ ? Book_->Glyphs(m.Font) : LearnCountGlyphs(m.Font);
    TCountGlyphs& g = *m.Glyphs;
    if (!g.Usable) return false;
    for (std::size_t i = 1; i < n; ++i)
        if (!g.PairKnown[letters[i - 1]][letters[i]]) return false;
    // The pixels are set only once every glyph is known to be usable: a text is drawn whole or shaped.
    const std::span<const std::uint8_t> run(letters.data(), n);
    // The first pass sets nothing and only makes sure every glyph can be learnt. This way a
    // failure cannot leave a half-drawn text.
    if (!ComposeCount(g, run, x, y, [](int, int) {})) return false;
    const std::uint32_t ink = FontColor.ToPixel();
    return ComposeCount(g, run, x, y, [&](int px, int py) {
        // The clip is inclusive and already inside the bounds, so the row writes stay inside the
        // bitmap.
        if (px >= clip.Left && px <= clip.Right && py >= clip.Top && py <= clip.Bottom) Row(py)[px] = ink;
    });
}

void TSLBMP::DrawText(TPixelRect rect, int x, int y, const QString& text) {
    // The brush fill happens before either drawing path, so old pixels never show behind the text.
    Fill(rect, BrushColor);
    const TPixelRect clip = Intersect(rect, Bounds());
    if (clip.Empty()) return;
    if (DrawCount(clip, x, y, text)) return;
    QPainter painter(&Image_);
    painter.setClipRect(clip.Left, clip.Top, clip.Width(), clip.Height());
    painter.setFont(Font_);
    painter.setPen(QColor::fromRgb(FontColor.ToPixel()));
    // QPainter writes into Image_, which is the same memory as the rows. y is the text's top, so
    // the ascent is added to reach the baseline.
    painter.drawText(x, y + Measures().Metrics.ascent(), text);
}

// ---------------------------------------------------------------------------------------------------
QFont TCountGlyphBook::CanvasFont() {
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(11);
    // NoAntialias keeps glyph pixels in pure ink, which the glyph learning requires.
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

std::shared_ptr<TSLBMP::TCountGlyphs> TCountGlyphBook::Glyphs(const QFont& font) {
    for (const auto& g : Fonts_)
        if (g->Font == font) return g;
    // As the bitmaps' own measures: a handful of fonts at most.
    if (Fonts_.size() >= 16) Fonts_.clear();
    Fonts_.push_back(TSLBMP::LearnCountGlyphs(font));
    return Fonts_.back();
}

// ---------------------------------------------------------------------------------------------------
TPixelRect TScanLinesScreen::NoDirt() { return {INT_MAX, INT_MAX, INT_MIN, INT_MIN}; }

TScanLinesScreen::TScanLinesScreen(TScreenSink* sink) : Sink_(sink) {}

TScanLinesScreen::~TScanLinesScreen() {
    // The sink is told before the screen's members are destroyed, while the screen can still be
    // read.
    if (Sink_) Sink_->ScreenGone(*this);
}

void TScanLinesScreen::Resize(int left, int top, int width, int height) {
    Left_ = left;
    Top_ = top;
    // The brush takes the screen's colour before resizing, so later text fills match the
    // background.
    Bitmap_.BrushColor = Color_;
    Bitmap_.SetSize(width, height);
    if (Sink_) Sink_->PlaceChanged(*this);
}

void TScanLinesScreen::MoveTo(int left, int top) {
    // An unchanged place sends no notice to the sink.
    if (left == Left_ && top == Top_) return;
    Left_ = left;
    Top_ = top;
    if (Sink_) Sink_->PlaceChanged(*this);
}

void TScanLinesScreen::Clear() {
    // Going through Bitmap() first draws any pixels held back, so the fill covers them.
    Bitmap().Fill(Bitmap_.Bounds(), Color_);
    InvalidateAll();
}

void TScanLinesScreen::SetVisible(bool visible) {
    if (visible == Visible_) return;
    Visible_ = visible;
    if (Sink_) Sink_->PlaceChanged(*this);
}

void TScanLinesScreen::SetColor(TColor colour) {
    if (colour == Color_) return;
    Color_ = colour;
    Bitmap_.BrushColor = colour;
    Clear();
}

// A zero-sized screen gives an empty rectangle, so nothing is copied.
void TScanLinesScreen::InvalidateAll() { BlitRect(0, 0, Width() - 1, Height() - 1); }

void TScanLinesScreen::BlitRect(int left, int top, int right, int bottom) {
    const TPixelRect rect = Intersect({left, top, right, bottom}, Bitmap_.Bounds());
    // Only the part inside the bitmap is sent, and nothing is sent without a sink.
    if (rect.Empty() || !Sink_) return;
    Sink_->CopyToWindow(*this, rect);
}

void TScanLinesScreen::FillRectColor(TPixelRect rect, TColor colour, bool copyNow) {
    // The brush is the screen's again afterwards: the fill colour is passed, not kept.
    Bitmap().Fill(rect, colour);
    if (copyNow) BlitRect(rect.Left, rect.Top, rect.Right, rect.Bottom);
}

void TScanLinesScreen::BeginUpdate() {
    // Only the outermost BeginUpdate resets the dirty rectangle; nested ones only raise the depth.
    if (Depth_ == 0) Dirty_ = NoDirt();
    ++Depth_;
}

void TScanLinesScreen::EndUpdate() {
    if (Depth_ <= 0) VT_INTERNAL_ERROR(ScreenObjUnitName, "Assertion failure");
    // Inner closes and empty batches copy nothing. The dirty rectangle is reset before the copy.
    if (--Depth_ > 0 || Dirty_.Empty()) return;
    const TPixelRect dirty = Dirty_;
    Dirty_ = NoDirt();
    BlitRect(dirty.Left, dirty.Top, dirty.Right, dirty.Bottom);
}

void TScanLinesScreen::TextOut(int x, int y, const std::string& text, int hAlign, int vAlign) {
    if (!Visible_) return;
    const QString q = QString::fromStdString(text);
    const int w = Bitmap_.TextWidth(q);
    const int h = Bitmap_.TextHeight(q);
    // For example, x = 100 and w = 40 give left 80 when centred and 60 when right-aligned.
    int left = hAlign == 1 ? x - w / 2 : hAlign == 2 ? x - w : x;
    left = std::max(left, 0);
    // A text that would overrun the right edge is shifted left. A text wider than the screen then
    // starts left of 0 and is clipped.
    if (left + w > Width()) left = Width() - w;
    const int top = vAlign == 1 ? y - h / 2 : vAlign == 2 ? y - h : y;
    TextRect({left, top, left + w - 1, top + h - 1}, 0, 0, text);
}

void TScanLinesScreen::TextRect(TPixelRect rect, int dx, int dy, const std::string& text) {
    if (!Visible_) return;
    // The rectangle passes through DrawText's clipping before BlitRect copies it.
    Bitmap().DrawText(rect, rect.Left + dx, rect.Top + dy, QString::fromStdString(text));
    BlitRect(rect.Left, rect.Top, rect.Right, rect.Bottom);
}

void TScanLinesScreen::TextRectDeferred(TPixelRect rect, int dx, int dy, const std::string& text) {
    if (!Visible_) return;
    Bitmap().DrawText(rect, rect.Left + dx, rect.Top + dy, QString::fromStdString(text));
    // The rectangle is added to the dirty rectangle instead of being copied now; the outermost
    // EndUpdate copies it.
    if (!rect.Empty()) Widen(rect.Left, rect.Top, rect.Right, rect.Bottom);
}

}  // namespace vt
