// View of one graph page over the main window's control arrays: its graph
// control and Setup button. Program logic reaches the graph controls through
// this, never by index.
#pragma once

#include <optional>
#include <vector>

class QPushButton;

namespace kx {
class Pesgoa;
}

namespace korvexa {

class form1;

class GraphPageView {
public:
    // Graph page 0-4 of the main window; none out of range.
    static std::optional<GraphPageView> of(int page);
    static std::optional<GraphPageView> of(form1& f, int page);
    // Graph page 0-4; any other page raises a missing control array element
    // (340), as indexing the page's controls would.
    static GraphPageView element(form1& f, long long page);
    // Every graph page, in page order.
    static std::vector<GraphPageView> all(form1& f);

    int page() const { return page_; }
    kx::Pesgoa* graph() const;         // Pesgoa1
    QPushButton* setupButton() const;  // Command4

    // The settings a cleared graph starts from.
    void resetSettings(double graphwidth) const;

private:
    GraphPageView(form1& f, int page) : f_(&f), page_(page) {}
    form1* f_;
    int page_;
};

}  // namespace korvexa
