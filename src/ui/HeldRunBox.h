#pragma once
// The progress-and-Cancel box of a held run that a script or the program started: it holds nothing
// (no modal loop), its Cancel or close box ends the run, and it goes once the run has ended, however
// that came (perhaps from inside its own Cancel).
#include <QDialog>
#include <QObject>
#include <QPointer>
#include <functional>
#include <utility>

#include "ui/UserDialogs.h"

namespace vt {

template <class TForm>
class THeldRunBox {
public:
    THeldRunBox() = default;
    THeldRunBox(const THeldRunBox&) = delete;
    THeldRunBox& operator=(const THeldRunBox&) = delete;
    ~THeldRunBox() { delete Box_.data(); }

    // Takes form, the box of the run now; shown modeless where someone sees the screen. cancel (none:
    // the form's own reject ends the run) runs once the user has finished it.
    void Show(TForm* form, std::function<void()> cancel = {}) {
        // The box before it may be the one whose Cancel is running now.
        Ended();
        Box_ = form;
        if (cancel) QObject::connect(form, &QDialog::finished, form, std::move(cancel));
        if (NoVisibleScreen()) return;
        form->setModal(false);
        form->show();
    }
    // The run has ended: the box goes once the event that ended it has returned.
    void Ended() {
        if (!Box_) return;
        QObject::disconnect(Box_, &QDialog::finished, nullptr, nullptr);
        DismissLater(Box_);
    }
    TForm* Box() const { return static_cast<TForm*>(Box_.data()); }

private:
    // Kept as a dialog, so that an owner that declares TForm only can still be destroyed.
    QPointer<QDialog> Box_;
};

}  // namespace vt
