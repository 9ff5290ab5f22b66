// The Netscape bookmark file reader on arbitrary bytes.

#include "fuzzCommon.h"

#include "core/modClasses.h"
#include "exchange/clsImport.h"
#include "store/clsDbEngine.h"
#include "store/clsStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    clsStore* store = FuzzStore();
    const QString file = FuzzFile(data, size);
    // The guard lives until the return, so both reads run inside the transaction and leave the
    // store as it was.
    auto rollback = store->db()->BeginTrans();
    cImport->Netscape(file, 1, 0, true, false);
    // The same bytes a second time, with another rating and flags.
    cImport->Netscape(file, 1, 2, true, true);
    FuzzForgetPrompts();
    return 0;
}
