// Declarations of other keepers taken over by an item keeper (module itemkeeper). See
// repository/files/ItemKeeperTakeOver.h.
#include "repository/files/ItemKeeperTakeOver.h"

#include "base/Message.h"
#include "base/Messenger.h"
#include "repository/core/ServerMessages.h"
#include "repository/files/ItemKeeperTexts.h"
#include "repository/version/WorkItem_proxy.h"

using namespace itemKeeperTexts;

namespace {

// Brings one declaration of another keeper into keeper_ by copying it, referring to it or carrying
// its properties into the definition in reach. The first two go down the nested declarations by
// calling themselves and stop at the first failure; the third handles the single declaration. New
// declarations come from the keeper's declareItem, whose checks and messages therefore apply here
// too.
constexpr int kMessageNotCreated = 112133;
constexpr int kMessageDefinitionChanged = 118002;

constexpr int kLineNotTakenOver = 380;

}  // namespace

int ItemKeeperTakeOver::copyDeclaration(const WorkItem& source, Item::Scope scope) {
    if (source.isNull()) return -1;
    // An own declaration counts as done, and its nested ones are not visited.
    if (keeper_.ownsDeclaration(source)) return 0;
    const WorkItem copy = keeper_.declareItem(source->item(), scope);
    if (copy.isNull()) return -1;
    // The copy's scope is tested, not the requested one, because declareItem gives a nested item
    // the scope of its qualifier.
    if (copy->scope() != Item::PhaseRefScope && copy.get()->copyProperties(PropertyObject(source.get())) != 0) {
        return -1;
    }
    const ORB_Sequence<WorkItem> nested = source->qualifiedDeclarations();
    for (int32_t i = 0; i < nested.length; ++i) {
        if (copyDeclaration(nested[i], scope) != 0) return -1;
    }
    return 0;
}

int ItemKeeperTakeOver::referDeclaration(const WorkItem& source, Item::Scope scope) {
    if (source.isNull()) return -1;
    if (keeper_.ownsDeclaration(source)) return 0;
    const Item item = source->item();
    // A declaration that is here already stays as it is, whatever its scope; copyDeclaration calls
    // declareItem even then.
    if (keeper_.findWorkItem(item).isNull() && keeper_.declareItem(item, scope).isNull()) return -1;
    const ORB_Sequence<WorkItem> nested = source->qualifiedDeclarations();
    for (int32_t i = 0; i < nested.length; ++i) {
        if (referDeclaration(nested[i], scope) != 0) return -1;
    }
    return 0;
}

WorkItem ItemKeeperTakeOver::takeOverDefinition(const WorkItem& source) {
    if (refusedNull(source)) {
        raiseServerError(kMessageNotCreated, kModule, kLineNotTakenOver) << objectOf(source);
        return WorkItem();
    }
    // Nothing to carry over, so null without a message; a caller cannot tell this from failure by
    // the handle alone.
    if (source->scope() == Item::PhaseRefScope || keeper_.ownsDeclaration(source)) return WorkItem();
    const Item item = source->item();
    WorkItem definition = keeper_.findDefinition(item, keeper_.currentContext());
    if (definition.isNull() || definition->scope() == Item::PhaseRefScope) {
        definition = keeper_.declareItem(item, source->scope());
    }
    // No definition and properties that could not be copied both fall through to the one message
    // at the end.
    if (!definition.isNull() && definition.get()->copyProperties(PropertyObject(source.get())) == 0) {
        // The definition found may belong to an enclosing keeper, whose declaration has just been
        // changed; that is worth a report.
        if (!keeper_.ownsDeclaration(definition)) {
            Messenger::report(Message::info(kMessageDefinitionChanged) << objectOf(definition));
        }
        return definition;
    }
    raiseServerError(kMessageNotCreated, kModule, kLineNotTakenOver) << objectOf(source);
    return WorkItem();
}
