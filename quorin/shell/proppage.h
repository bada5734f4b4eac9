// The control's only property page: CQuorinPropPage, the page window (caption
// "General", one static text, no controls of its own), and the object its
// class factory creates, which makes the window on demand.
#pragma once

#include <atomic>
#include <cstdint>

#include <QWidget>

#include "platform/automation/oleauto.h"

class QLabel;

namespace quorin::shell {

class CQuorinPropPage : public QWidget {
public:
    explicit CQuorinPropPage(QWidget* parent = nullptr);
    static GUID GetClassID();
    QLabel* staticText() const { return text_; }

private:
    QLabel* text_;
};

// The property page object served by the class factory. It holds no window:
// a container asks it for one with createWindow (which needs a QApplication).
class QuorinPropPageObject final : public IUnknown {
public:
    QuorinPropPageObject();

    HRESULT QueryInterface(const GUID& iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    // A new page window, owned by the caller (or by parent).
    CQuorinPropPage* createWindow(QWidget* parent = nullptr) const;

private:
    ~QuorinPropPageObject();
    std::atomic<uint32_t> refs_{1};
};

}  // namespace quorin::shell
