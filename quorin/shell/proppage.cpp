/*
 * Provides the property page window and the separate counted object that creates it. The window
 * sizes itself from its font and holds one label. The object answers only IUnknown, counts toward
 * the module's live objects and keeps no pointer to the windows it makes, so releasing it does not
 * close them.
 */
#include "quorin/shell/proppage.h"

#include <QFontMetrics>
#include <QLabel>

#include "common/quorin_ids.h"
#include "quorin/shell/module.h"
#include "quorin/shell/resources.h"

namespace quorin::shell {

CQuorinPropPage::CQuorinPropPage(QWidget* parent) : QWidget(parent) {
    setWindowTitle(QString::fromUtf8(res::kPropPageCaption));
    // Dialog units: a quarter of the average character width across, an
    // eighth of the character height down.
    QFontMetrics fm(font());
    // Multiplying before dividing limits the rounding loss. With an average width of 6 and a
    // height of 13, w is 250 * 6 / 4 = 375 and h is 62 * 13 / 8 = 100.
    const int w = res::kPropPageWidthDlu * fm.averageCharWidth() / 4;
    const int h = res::kPropPageHeightDlu * fm.height() / 8;
    setFixedSize(w, h);
    text_ = new QLabel(QString::fromUtf8(res::kPropPageText), this);
    text_->setWordWrap(true);
    text_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Leaves a tenth of the width free on either side and starts a third of the way down. For 375
    // by 100 that is x 37, y 33, width 300, height 50.
    text_->setGeometry(w / 10, h / 3, w - w / 5, h / 2);
}

GUID CQuorinPropPage::GetClassID() { return quorin_ids::CLSID_QuorinPropPage; }

QuorinPropPageObject::QuorinPropPageObject() { CQuorinApp::instance().objectCreated(); }
QuorinPropPageObject::~QuorinPropPageObject() { CQuorinApp::instance().objectDestroyed(); }

HRESULT QuorinPropPageObject::QueryInterface(const GUID& iid, void** out) {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown) {
        *out = static_cast<IUnknown*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

uint32_t QuorinPropPageObject::AddRef() { return ++refs_; }

uint32_t QuorinPropPageObject::Release() {
    const uint32_t left = --refs_;
    // Only Release can destroy the object, since the destructor is private; left is read before
    // the member is gone.
    if (left == 0) delete this;
    return left;
}

CQuorinPropPage* QuorinPropPageObject::createWindow(QWidget* parent) const {
    return new CQuorinPropPage(parent);
}

}  // namespace quorin::shell
