/*
 * Collects fixed-size packs over a byte handshake, then turns them into records and two text
 * files. ReceivePacks fills packs_ and Records reads it, so the transfer has to run first; a new
 * transfer drops the packs of the one before. A pack is kept only once CheckMesPack accepts it, so
 * the later steps do not test the bytes again.
 */
#include "live/RetrieveMESData.h"

#include "core/Checksums.h"
#include "link/Com4.h"
#include "platform/TextFile.h"

#include <QDir>
#include <QFileInfo>

void TForm2MesPort::Purge() { Form2.Purge(); }

bool TForm2MesPort::Write(uint8_t Byte) {
    const uint8_t b[1] = {Byte};
    return Form2.WriteBytes(b);
}

std::size_t TForm2MesPort::Read(std::span<uint8_t> Data) { return Form2.ReadBytes(Data, Data.size()); }

int MesPacksFor(int32_t ByteCount) {
    if (ByteCount <= 0)
        return 0;
    // The sum is made in 64 bits, as adding 255 to a count near INT32_MAX would overflow. 257
    // bytes give 512 / 256 = 2 packs.
    const int64_t n = (static_cast<int64_t>(ByteCount) + MesPackDataBytes - 1) / MesPackDataBytes;
    return static_cast<int>(std::min<int64_t>(n, MesMaxPacks));
}

bool CheckMesPack(std::span<const uint8_t, MesPackSize> Pack, int BytesRead, int PackCount) {
    if (BytesRead != MesPackSize)
        return false;
    // Pack 0 carries 171 and pack 85 wraps to 0. A repeat of the previous pack fails here, so it
    // is not stored twice.
    if (Pack[256] != static_cast<uint8_t>((PackCount + 171) % 256))
        return false;
    // No checksum result rejects the pack just as a mismatch does.
    const auto crc = CalcCrc16Block(Pack, MesPackDataBytes, 0);
    return crc && *crc == static_cast<uint16_t>(Pack[257] * 256 + Pack[258]);
}

TRetrieveMESData::TRetrieveMESData(IMesPort& Port) : port_(Port) {}

TMesTransfer TRetrieveMESData::ReceivePacks(int32_t ByteCount, const std::function<void(int, int)>& Progress,
                                            const std::function<bool()>& Cancelled) {
    TMesTransfer t;
    packs_.clear();
    port_.Purge();
    const auto cancelled = [&] { return Cancelled && Cancelled(); };
    port_.Write(MesStartByte);
    uint8_t echo = 0;
    if (port_.Read(std::span(&echo, 1)) != 1 || echo != MesStartByte)
        return t; // nothing else is sent
    t.Started = true;
    port_.Write(MesAckByte);
    t.PacksExpected = MesPacksFor(ByteCount);
    TMesPack pack{};
    while (t.PacksReceived < t.PacksExpected) {
        bool accepted = false;
        // The first read sends nothing, because an acknowledge has already gone out; each further
        // one asks for the same pack again.
        for (int attempt = 0; attempt < MesPackReads && !accepted; ++attempt) {
            if (cancelled()) {
                t.Cancelled = true;
                break;
            }
            if (attempt > 0)
                port_.Write(MesResendByte);
            // Cleared so that a short read is not filled up with bytes of the attempt before.
            pack.fill(0);
            const auto n = static_cast<int>(port_.Read(pack));
            accepted = CheckMesPack(pack, n, t.PacksReceived);
        }
        if (!accepted)
            break;
        packs_.push_back(pack);
        ++t.PacksReceived;
        port_.Write(MesAckByte);
        if (Progress)
            Progress(t.PacksReceived, t.PacksExpected);
    }
    // Sent however the loop ended: complete, cancelled or given up.
    port_.Write(MesEndByte);
    return t;
}

std::vector<TMesRecord> TRetrieveMESData::Records(int32_t MesCount) const {
    std::vector<uint8_t> stream;
    stream.reserve(packs_.size() * MesPackDataBytes);
    // Packs are stored in sequence, so the index is the pack number. Dropping that one byte shifts
    // all later records: 86 packs give 22015 bytes, 3669 records and one byte left over.
    for (std::size_t p = 0; p < packs_.size(); ++p)
        stream.insert(stream.end(), packs_[p].begin() + (p == 85 ? 1 : 0), packs_[p].begin() + MesPackDataBytes);
    const std::size_t whole = stream.size() / 6;
    const std::size_t count = std::min<std::size_t>(whole, static_cast<std::size_t>(std::max(0, MesCount)));
    std::vector<TMesRecord> out(count);
    for (std::size_t r = 0; r < count; ++r)
        std::copy_n(stream.begin() + static_cast<std::ptrdiff_t>(6 * r), 6, out[r].begin());
    return out;
}

bool WriteMesFiles(const std::vector<TMesRecord>& Records, const QString& MidFileName, QString& Error) {
    const QFileInfo mid(MidFileName);
    const QString base = QDir(mid.path()).filePath(mid.completeBaseName());
    TextWriter dam, mes;
    // The .MES is not opened when the .DAM fails, so the .DAM's error text takes precedence.
    if (!dam.open(base + QStringLiteral(".DAM"), TextWriter::Mode::Atomic) ||
        !mes.open(base + QStringLiteral(".MES"), TextWriter::Mode::Atomic)) {
        Error = !dam.errorText().isEmpty() ? dam.errorText() : mes.errorText();
        return false;
    }
    for (const TMesRecord& r : Records) {
        for (uint8_t b : r)
            dam.writeLine(QString::number(b));
        TMesPacket p;
        DecodeMesPacket(p, r);
        mes.writeLine(MesPacketRawToHex(p));
    }
    // Each file is whole or as it was; the .MES follows only a written .DAM.
    if (!dam.close()) {
        Error = dam.errorText();
        return false;
    }
    if (!mes.close()) {
        Error = mes.errorText();
        return false;
    }
    return true;
}

QString MesTransferOutcome(const TMesTransfer& T) {
    // An echoed transfer of 0 bytes expects no packs and ends as "Done".
    if (!T.Started || (T.PacksReceived == 0 && T.PacksExpected > 0))
        return QStringLiteral("MES retrieval failed: no answer from the recorder");
    if (!T.Complete())
        return QStringLiteral("MES data incomplete: %1 of %2 packs received").arg(T.PacksReceived).arg(T.PacksExpected);
    return QStringLiteral("Done");
}
