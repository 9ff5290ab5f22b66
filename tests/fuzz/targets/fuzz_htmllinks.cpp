// The link import of HTML pages, from a downloaded text and from a file, on arbitrary bytes.

#include "fuzzCommon.h"

#include "core/modClasses.h"
#include "exchange/clsImport.h"
#include "exchange/modExchangeText.h"
#include "store/clsDbEngine.h"
#include "store/clsStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    clsStore* store = FuzzStore();
    const QString file = FuzzFile(data, size);
    auto rollback = store->db()->BeginTrans();
    cImport->HTML(file, 1, QString());
    cImport->HTML(QString(), 1,
                  DecodeText(QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size))));
    FuzzForgetPrompts();
    return 0;
}
