/*
 * Builds a store with its four companions, each handed this store, and keeps the process-wide
 * pointer that MainStore returns.
 */
#include "store/clsStore.h"

#include "store/clsDatabaseBase.h"
#include "store/clsDatabaseData.h"
#include "store/clsDatabaseDefinition.h"
#include "store/clsDatabaseRead.h"
#include "store/clsUndo.h"

namespace {
clsStore* g_mainStore = nullptr;
}

clsStore::clsStore()
    : m_base(std::make_unique<clsDatabaseBase>(this)), m_read(std::make_unique<clsDatabaseRead>(this)),
      m_data(std::make_unique<clsDatabaseData>(this)), m_definition(std::make_unique<clsDatabaseDefinition>(this)) {}

// A main store that is destroyed leaves MainStore returning nullptr; the connection is closed
// before the store's undo stack is dropped.
clsStore::~clsStore() {
    if (g_mainStore == this)
        g_mainStore = nullptr;
    m_base->CloseDB();
    DropStoreUndo(this);
}

clsDbDatabase* clsStore::db() const { return m_base->db(); }

clsStore* MainStore() { return g_mainStore; }

void SetMainStore(clsStore* store) { g_mainStore = store; }
