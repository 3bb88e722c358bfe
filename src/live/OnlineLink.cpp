/*
 * Runs single exchanges with the recorder and hands the answer bytes to the caller. Command reads
 * leave their data in the shared Form2.IoBuffer, from which it is copied before another exchange
 * can replace it; stream reads fill the caller's vector directly. Exchanges must therefore not
 * overlap.
 */
#include "live/OnlineLink.h"

#include "link/Com4.h"

bool OnlineExchange(const TOnlinePollSpec& Spec, std::vector<uint8_t>& Answer) {
    const bool ok = Spec.NoAck ? ReadNoAck(Spec.Command, Spec.AnswerBytes)
                               : ReadAcked(Spec.Command, Spec.AnswerBytes, Spec.DataDelayMs);
    // The answer starts at index 1, so 8 answer bytes need 9 in the buffer. On failure Answer
    // keeps its old content.
    if (!ok || Form2.IoBuffer.size() < Spec.AnswerBytes + 1)
        return false;
    // The answer leaves the buffer only after a good read, by its fixed count.
    Answer.assign(Form2.IoBuffer.begin() + 1, Form2.IoBuffer.begin() + 1 + Spec.AnswerBytes);
    return true;
}

bool OnlineClearRam(bool Unacked) {
    return Unacked ? SendStatusCommand(cmdPrepareRam) : SendAckedStatusCommand(cmdPrepareRam);
}

bool OnlineReadAcked(uint8_t Command, uint32_t Count, std::vector<uint8_t>& Answer) {
    if (!ReadAcked(Command, Count) || Form2.IoBuffer.size() < Count + 1)
        return false;
    Answer.assign(Form2.IoBuffer.begin() + 1, Form2.IoBuffer.begin() + 1 + Count);
    return true;
}

bool OnlineReadStream(uint32_t Count, std::vector<uint8_t>& Answer) {
    Answer.assign(Count, 0);
    if (Form2.ReadBytes(Answer, Count) != Count) {
        // A partial read leaves Answer empty, not zero-padded.
        Answer.clear();
        return false;
    }
    return true;
}

bool OnlineSendByte(uint8_t Byte) {
    const uint8_t b[1] = {Byte};
    return Form2.WriteBytes(b);
}

bool OnlineFrameClearsRam(int Model) {
    return Model == 35 || OnlineClearsRam(TOnlineRoutine::TempDepth, Model);
}
