/*
 * Manages the references a timeline holds on its callback and sound channels, either of which may
 * be null.
 */
#include "builder/CCBSequence.h"

namespace ccb {

namespace {

void replaceChannel(CCBSequenceProperty*& slot, CCBSequenceProperty* channel)
{
    // Retaining before releasing keeps the channel alive when the slot already holds that same
    // object.
    if (channel)
        channel->retain();
    if (slot)
        slot->release();
    slot = channel;
}

} // namespace

CCBSequence::CCBSequence() = default;

CCBSequence::~CCBSequence()
{
    if (_callbackChannel)
        _callbackChannel->release();
    if (_soundChannel)
        _soundChannel->release();
}

void CCBSequence::setCallbackChannel(CCBSequenceProperty* channel)
{
    replaceChannel(_callbackChannel, channel);
}

void CCBSequence::setSoundChannel(CCBSequenceProperty* channel)
{
    replaceChannel(_soundChannel, channel);
}

} // namespace ccb
