// Texts of the control's resources.
#pragma once

namespace quorin::shell::res {

constexpr const char* kControlTypeName = "Quorin Control";         // string 1
constexpr const char* kPropPageTypeName = "Quorin Property Page";  // string 2
constexpr const char* kPropPageCaption = "General";                // string 200
// Dialog 200: the property page, 250 by 62 dialog units, one static text.
constexpr const char* kPropPageText =
    "TODO: Place controls to manipulate properties of Quorin Control on this dialog.";
constexpr int kPropPageWidthDlu = 250;
constexpr int kPropPageHeightDlu = 62;
// Dialog 1: the About box.
constexpr const char* kAboutTitle = "About Quorin Control";
constexpr const char* kAboutProductLine = "Quorin Control, Version 1.0";
constexpr const char* kAboutNoticeLine = "Copyright \u00a9 Tellmar Electronics. All rights reserved.";

}  // namespace quorin::shell::res
