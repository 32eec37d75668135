/*
 * Interns strings in a process-wide, mutex-guarded table, so each text maps to one OSSymbol that
 * the table keeps alive.
 */
#include "OSSymbol.h"

#include "SimRuntime.h"

#include <string>
#include <unordered_map>

KSIM_DEFINE_CLASS(OSSymbol, OSString)

namespace {
struct SymbolTable
{
    std::mutex mutex;
    std::unordered_map<std::string, OSSymbol *> symbols;
};

SymbolTable &symbolTable()
{
    static SymbolTable *table = new SymbolTable; // never destroyed: symbols are immortal
    return *table;
}
} // namespace

const OSSymbol *OSSymbol::withCString(const char *text)
{
    // The failure hook is consulted before the lookup, so it can refuse even a symbol that already
    // exists.
    if (!text || iokitsim::detail::shouldFailAllocation("OSSymbol"))
        return nullptr;
    SymbolTable &table = symbolTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    auto found = table.symbols.find(text);
    if (found != table.symbols.end()) {
        found->second->retain();
        return found->second;
    }
    OSSymbol *symbol = new OSSymbol;
    if (!symbol)
        return nullptr;
    if (!symbol->initWithCString(text)) {
        symbol->release();
        return nullptr;
    }
    // A new symbol leaves with a count of 2: one held by the table, one for the caller.
    table.symbols.emplace(text, symbol); // the table keeps the creation reference
    symbol->retain();
    return symbol;
}

const OSSymbol *OSSymbol::withString(const OSString *string)
{
    if (!string)
        return nullptr;
    // A symbol is already unique, so it is retained rather than looked up again.
    if (const OSSymbol *symbol = ioCast<OSSymbol>(string)) {
        symbol->retain();
        return symbol;
    }
    return withCString(string->getCStringNoCopy());
}
