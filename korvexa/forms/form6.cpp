#include "korvexa/forms/form6.h"

namespace korvexa {

Form6& theForm6() { return kx::formInstance<Form6>(); }

void showSaveWithExtension(const QString& filter, const QString& ext) {
    kx::CommonDialog& d = theForm6().CommonDialog1;
    d.FileName.clear();
    d.Filter = filter;
    d.FilterIndex = 2;
    d.Flags = 42;
    // A name typed without an extension is saved as the program's file,
    // which its Open dialog lists.
    const kx::DefaultExtension withExt(d, ext);
    d.ShowSave();
}

}  // namespace korvexa
