// The reader of ".url" shortcut files, and the title made of a file name, on arbitrary bytes.

#include "fuzzCommon.h"

#include "exchange/clsImportInternetExplorer.h"
#include "exchange/modExchangeText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString file = FuzzFile(data, size);
    clsImportInternetExplorer::strGetFavoriteURL(file);
    clsImportInternetExplorer::strFavoriteTitle(
        DecodeText(QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size))));
    return 0;
}
