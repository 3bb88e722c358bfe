#include "live/OnlineLink.h"

#include "link/Com4.h"

bool OnlineExchange(const TOnlinePollSpec& Spec, std::vector<uint8_t>& Answer) {
    const bool ok = Spec.NoAck ? ReadNoAck(Spec.Command, Spec.AnswerBytes)
                               : ReadAcked(Spec.Command, Spec.AnswerBytes, Spec.DataDelayMs);
    if (!ok || IoBuffer.size() < Spec.AnswerBytes + 1)
        return false;
    // The answer leaves the buffer only after a good read, by its fixed count.
    Answer.assign(IoBuffer.begin() + 1, IoBuffer.begin() + 1 + Spec.AnswerBytes);
    return true;
}

bool OnlineClearRam(bool Unacked) {
    return Unacked ? SendStatusCommand(cmdPrepareRam) : SendAckedStatusCommand(cmdPrepareRam);
}
