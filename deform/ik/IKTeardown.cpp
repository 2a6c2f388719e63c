#include "deform/ik/IKTeardown.h"

#include <maya/MMessage.h>

void tearDownIKSolverWatch(IKSolverWatch& watch)
{
    for (MCallbackId* id : {&watch.attributeChangedCallbackId, &watch.aboutToDeleteCallbackId, &watch.childRemovedCallbackId,
                             &watch.idleCallbackId}) {
        if (*id != 0) MMessage::removeCallback(*id);
        *id = 0;
    }
    watch.watchedHierarchyNodes.clear();
    // An entry left here would call back into a node that no longer exists.
    for (const auto& entry : watch.deletionCallbacks) MMessage::removeCallback(entry.second);
    watch.deletionCallbacks.clear();
}
