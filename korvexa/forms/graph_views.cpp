/*
 * Turns a page number into a small view that holds just a form pointer and the page, and looks the
 * controls up at each call. The factories keep the page within 0 to kPages - 1, so the accessors
 * index without a check. The form must outlive the view.
 */
#include "korvexa/forms/graph_views.h"

#include <QVariant>

#include "korvexa/forms/form1.h"
#include "korvexa/model/page_model.h"
#include "platform/controls/pesgoa.h"
#include "platform/runtime/vberror.h"

namespace korvexa {

std::optional<GraphPageView> GraphPageView::of(int page) { return of(theform1(), page); }

std::optional<GraphPageView> GraphPageView::of(form1& f, int page) {
    if (page < 0 || page >= kPages) return std::nullopt;
    return GraphPageView(f, page);
}

GraphPageView GraphPageView::element(form1& f, long long page) {
    // Compared as long long before the cast below, so 4294967296 is refused instead of being
    // narrowed to page 0.
    if (page < 0 || page >= kPages)
        kx::raise(kx::vbErrControlArrayElement, QStringLiteral("Control array element '%1' doesn't exist").arg(page));
    return GraphPageView(f, static_cast<int>(page));
}

std::vector<GraphPageView> GraphPageView::all(form1& f) {
    std::vector<GraphPageView> pages;
    for (int p = 0; p < kPages; ++p) pages.push_back(GraphPageView(f, p));
    return pages;
}

kx::Pesgoa* GraphPageView::graph() const { return f_->Pesgoa1[page_]; }
QPushButton* GraphPageView::setupButton() const { return f_->Command4[page_]; }

void GraphPageView::resetSettings(double graphwidth) const {
    kx::Pesgoa* g = graph();
    g->setProperty(108, QVariant::fromValue<qint16>(20));
    g->setProperty(58, QVariant::fromValue<qint32>(3));
    g->setProperty(15, QVariant(false));
    g->setProperty(16, QVariant(false));
    g->setProperty(59, QVariant::fromValue<qint16>(1));
    // One less than the width given, stored as a double: 500 becomes 499.
    g->setProperty(60, QVariant(graphwidth - 1));
}

}  // namespace korvexa
