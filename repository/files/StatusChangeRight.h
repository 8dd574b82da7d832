// StatusChangeRight: the right (an action of the access control) that a change of a property
// reference's status needs, as the file and the item property references
// (repository/files/FilePropertyReference_proxy.h, repository/files/ItemPropertyReference_proxy.h)
// check it.
#pragma once

// The status-change right.
constexpr int kStatusChangeRight = 0x200;
