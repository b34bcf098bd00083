// The page-setup text (side file "pagesettings"): any text is loaded into a printer; an
// accepted one gives a text that loads again with the same values.
#include "fuzz_support.h"

#include "app_shell/pagesetup.h"

#include <QApplication>
#include <QPrinter>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    Fuzz::ownUserFolders();
    new QApplication(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QPrinter printer;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (PageSetup::setSetupString(printer, text)) {
        const QString written = PageSetup::SetupString(printer);
        // Read back, the written text gives the same values: written again, the same text.
        if (!PageSetup::setSetupString(printer, written) || PageSetup::SetupString(printer) != written)
            __builtin_trap();
    }
    return 0;
}
