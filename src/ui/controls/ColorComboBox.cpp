/*
 * Keeps each item's colours and hidden flag in a slot vector that follows the model's rows, and
 * paints both the closed field and the drop-down rows through DrawItem. Programmatic changes raise
 * Quiet_, so SelectionChanged ignores the index changes they cause. User moves go through
 * SkipHiddenItems and are snapped off hidden rows. They reach the owner only when they differ from
 * the last accepted index. A hidden item is also hidden as a list-view row and given zero height
 * in the drop-down.
 */
#include "ui/controls/ColorComboBox.h"

#include <QAbstractItemDelegate>
#include <QListView>
#include <QPainter>
#include <QStylePainter>
#include <algorithm>

#include "ui/QtColor.h"
#include "ui/controls/Switcher.h"
#include "ui/VeltraneApplication.h"

namespace vt {

int SkipHiddenItems(const std::vector<bool>& hidden, int lastAccepted, int newIndex) {
    const int n = static_cast<int>(hidden.size());
    // Out-of-range indexes, moves onto a visible item and a return to the last accepted one are
    // taken unchanged.
    if (newIndex < 0 || newIndex >= n || !hidden[static_cast<std::size_t>(newIndex)] || newIndex == lastAccepted)
        return newIndex;
    // Example: flags {shown, shown, hidden, shown}, last accepted 1, new 2: the move is upward, so
    // index 3 is tried first and returned.
    const int first = newIndex > lastAccepted ? 1 : -1;
    for (int dir : {first, -first})
        for (int i = newIndex + dir; i >= 0 && i < n; i += dir)
            if (!hidden[static_cast<std::size_t>(i)]) return i;
    // Reached only when every index except the new one is hidden.
    return lastAccepted;
}

// Example: a wanted 10 with 4 visible items gives 4; with no visible items it still gives 1.
int FittedDropDownCount(int count, int visibleItems) { return std::max(1, std::min(count, visibleItems)); }

// Draws and measures the drop-down list's items through the combo box itself.
class TColorComboBox::TDelegate : public QAbstractItemDelegate {
public:
    explicit TDelegate(TColorComboBox& owner) : QAbstractItemDelegate(&owner), Owner_(owner) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const bool focused = option.state & (QStyle::State_Selected | QStyle::State_HasFocus);
        Owner_.DrawItem(*painter, option.rect, index.row(), focused, !(option.state & QStyle::State_Enabled));
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
        return {Owner_.width(), Owner_.ItemHeight(index.row())};
    }

private:
    TColorComboBox& Owner_;
};

TColorComboBox::TColorComboBox(QWidget* parent) : QComboBox(parent) {
    // ItemHeight derives the drop-down row height from this height, less 6 pixels.
    resize(width(), 22);
    // The slots follow the rows, however the rows are added or removed.
    connect(model(), &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
        // New rows get default slots: shown, white text on black.
        Slots_.insert(Slots_.begin() + first, static_cast<std::size_t>(last - first + 1), TSlot{});
    });
    connect(model(), &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex&, int first, int last) {
        Slots_.erase(Slots_.begin() + first, Slots_.begin() + last + 1);
    });
    connect(model(), &QAbstractItemModel::modelReset, this,
            [this] { Slots_.assign(static_cast<std::size_t>(count()), TSlot{}); });
    connect(this, &QComboBox::currentIndexChanged, this, [this](int index) { SelectionChanged(index); });
}

void TColorComboBox::SetItems(const QStringList& items) {
    // The index is saved before ClearItems resets it to -1, and restored only if the new list
    // still has that row.
    const int keep = LastAccepted_;
    ClearItems();
    const bool quiet = Quiet_;
    // Adding to an empty box moves the current index to 0; quiet, that move does not reach the
    // owner or LastAccepted_.
    Quiet_ = true;
    addItems(items);
    Quiet_ = quiet;
    SetIndexSilently(keep < count() ? keep : -1);
}

QStringList TColorComboBox::Items() const {
    QStringList items;
    for (int i = 0; i < count(); ++i) items << itemText(i);
    return items;
}

void TColorComboBox::AddItem(const QString& text) {
    const bool quiet = Quiet_;
    Quiet_ = true;
    addItem(text);
    Quiet_ = quiet;
}

void TColorComboBox::ClearItems() {
    const bool quiet = Quiet_;
    Quiet_ = true;
    clear();
    Quiet_ = quiet;
    LastAccepted_ = -1;
}

void TColorComboBox::SetHiddenMask(std::uint32_t mask) {
    bool changed = false;
    const int n = std::min(count(), 32);
    for (int i = 0; i < n; ++i) {
        const bool hidden = (mask >> i) & 1u;
        // Unchanged flags skip the view call, and a repaint is asked for only when some flag
        // changed.
        if (Slots_[static_cast<std::size_t>(i)].Hidden == hidden) continue;
        Slots_[static_cast<std::size_t>(i)].Hidden = hidden;
        ApplyRowHidden(i);
        changed = true;
    }
    if (changed) update();
}

void TColorComboBox::SetItemHidden(int index, bool hidden) {
    if (!Valid(index) || Slots_[static_cast<std::size_t>(index)].Hidden == hidden) return;
    Slots_[static_cast<std::size_t>(index)].Hidden = hidden;
    ApplyRowHidden(index);
    update();
}

bool TColorComboBox::ItemHidden(int index) const { return Valid(index) && Slots_[static_cast<std::size_t>(index)].Hidden; }

int TColorComboBox::VisibleItemCount() const {
    return static_cast<int>(std::count_if(Slots_.begin(), Slots_.end(), [](const TSlot& s) { return !s.Hidden; }));
}

void TColorComboBox::ApplyRowHidden(int index) {
    // Only a QListView can hide rows; with another view the flag still lives in the slot and in
    // ItemHeight.
    if (auto* list = qobject_cast<QListView*>(view())) list->setRowHidden(index, ItemHidden(index));
}

std::vector<bool> TColorComboBox::HiddenFlags() const {
    std::vector<bool> hidden(Slots_.size());
    for (std::size_t i = 0; i < Slots_.size(); ++i) hidden[i] = Slots_[i].Hidden;
    return hidden;
}

void TColorComboBox::SetItemColors(int index, TColor text, TColor back) {
    if (!Valid(index)) return;
    Slots_[static_cast<std::size_t>(index)].Text = text;
    Slots_[static_cast<std::size_t>(index)].Back = back;
    update();
}

void TColorComboBox::SetItemTextColor(int index, TColor text) {
    if (Valid(index)) SetItemColors(index, text, Slots_[static_cast<std::size_t>(index)].Back);
}

void TColorComboBox::SetItemBackColor(int index, TColor back) {
    if (Valid(index)) SetItemColors(index, Slots_[static_cast<std::size_t>(index)].Text, back);
}

TColor TColorComboBox::ItemTextColor(int index) const {
    return Valid(index) ? Slots_[static_cast<std::size_t>(index)].Text : clWhite;
}

TColor TColorComboBox::ItemBackColor(int index) const {
    return Valid(index) ? Slots_[static_cast<std::size_t>(index)].Back : clBlack;
}

void TColorComboBox::SelectQuietly(int index) {
    const bool quiet = Quiet_;
    Quiet_ = true;
    setCurrentIndex(index);
    Quiet_ = quiet;
}

void TColorComboBox::SetIndexSilently(int index) {
    // Any index out of range becomes -1, no selection.
    if (index < -1 || index >= count()) index = -1;
    LastAccepted_ = index;
    SelectQuietly(index);
}

void TColorComboBox::FitDropDownCount(int count) { setMaxVisibleItems(FittedDropDownCount(count, VisibleItemCount())); }

// Example: a box of height 22 gives rows of 16; a box shorter than 6 gives 0, never a negative
// height.
int TColorComboBox::ItemHeight(int index) const { return ItemHidden(index) ? 0 : std::max(0, height() - 6); }

void TColorComboBox::SelectionChanged(int index) {
    if (Quiet_) return;
    // A hidden target is replaced, and the box moves there quietly, so this handler is not entered
    // again for the replacement.
    const int final = SkipHiddenItems(HiddenFlags(), LastAccepted_, index);
    if (final != index) SelectQuietly(final);
    // Landing back on the last accepted index, as when every other item is hidden, notifies
    // nobody.
    if (final == LastAccepted_) return;
    LastAccepted_ = final;
    // The toolkit's selection code is no place for an exception: an error of the owner goes straight
    // to the application's error handler.
    if (OnChange_) GuardedCall([this, final] { OnChange_(final); });
}

void TColorComboBox::DrawItem(QPainter& p, const QRect& rect, int index, bool focused, bool disabled) const {
    QColor back, text;
    // Focus takes precedence over the item's own colours, but a disabled box is grey even when
    // focused.
    if (focused && !disabled) {
        back = palette().color(QPalette::Active, QPalette::Highlight);
        text = Qt::white;
    } else if (disabled || ItemHidden(index)) {
        back = ToQColor(TColor(0xC0C0C0));
        text = ToQColor(TColor(0x808080));
    } else {
        back = ToQColor(ItemBackColor(index));
        text = ToQColor(ItemTextColor(index));
    }
    p.fillRect(rect, back);
    // The background is filled even for index -1 or out-of-range rows, so an empty selection still
    // paints a plain field.
    if (index < 0 || index >= count()) return;
    p.setPen(text);
    // The field beside the drop-down arrow is narrower than the list: a long item shrinks to fit it.
    p.save();
    p.setFont(FittedFont(font(), itemText(index), rect.width() - 2));
    p.drawText(rect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, itemText(index));
    p.restore();
}

void TColorComboBox::showPopup() {
    // The list's own delegate comes with its first showing: setting it makes the drop-down list, and
    // most boxes of a window are never opened.
    if (!DelegateSet_) {
        setItemDelegate(new TDelegate(*this));
        DelegateSet_ = true;
    }
    QComboBox::showPopup();
}

void TColorComboBox::paintEvent(QPaintEvent*) {
    QStylePainter p(this);
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    // The style draws only the frame and arrow; text and icon are cleared so DrawItem alone paints
    // the field.
    opt.currentText.clear();
    opt.currentIcon = QIcon();
    p.drawComplexControl(QStyle::CC_ComboBox, opt);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
    DrawItem(p, field, currentIndex(), hasFocus(), !isEnabled());
}

}  // namespace vt
