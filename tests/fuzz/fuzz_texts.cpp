// The texts file of a language folder.
#include "localisation/languages.h"

#include <QByteArray>
#include <QHash>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QHash<QString, QString> texts;
    if (!Languages::parseTexts(bytes, texts) && !texts.isEmpty())
        __builtin_trap();   // a refused file leaves no half table
    return 0;
}
