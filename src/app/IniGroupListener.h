#pragma once
// Copies a member's group, alias and description into its recorder's settings file, section
// "Sequence" + sequence number, in the caller's thread under the file's lock.
#include "core/LoggerGroup.h"

#include <memory>

class TIniGroupListener : public IGroupListener {
public:
    void GroupChanged(TLoggerGroup&, uint8_t) override {}
    void MemberChanged(TGroupMember& Member, uint8_t Event) override;
};

// The one instance.
std::shared_ptr<IGroupListener> GetIniGroupListener();
