#pragma once
// The satellite recorder's transceiver chip, driven through the recorder's one-letter commands:
// power, modes, buffers, interrupt lines, the chip program's store, the transmit and receive
// sequences. Four layers: single commands, chip start-up and interrupt polling, the composite
// operations, and a decorator that reports every operation and register change.
//
// Every operation runs in the calling thread over the command layer's open port and answers
// true on success. Only CancelWait may be called from another thread: it ends the running
// operation at its next Wait by throwing TPtFumaroAbort, which the thread catches at its top.
#include <QString>

#include <array>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <span>
#include <vector>

class IPtFumaroReportLog {
public:
    virtual ~IPtFumaroReportLog() = default;
    virtual void AddBufferLine(const QString& Text) = 0;
    virtual void EnterOperation(const QString& Name) = 0;
    virtual void LeaveOperation(bool Result) = 0;
};

class IPtFumaroStatus {
public:
    virtual ~IPtFumaroStatus() = default;
    virtual void UpdateInterruptLines() = 0;
    virtual void UpdateStatusRegister(int Index, bool IsZero) = 0;
    virtual void UpdateIntRegister(int Index, uint8_t Value) = 0;
    virtual void UpdateRxFilterMode(int Index, uint8_t Value) = 0;
};

// A cancelled wait: unwinds the running operation quietly.
class TPtFumaroAbort : public std::exception {
public:
    const char* what() const noexcept override { return "satellite operation cancelled"; }
};

struct TDownlinkMessage {
    int Length = 0;  // bits
    int Address = 0; // 28 bits
    uint8_t Service = 0;
    uint8_t MessageType = 0;
    std::vector<uint8_t> Payload;
    uint16_t FCS = 0;
};

inline constexpr int FumaroRxBufferSize = 27;
inline constexpr int FumaroTxBufferSize = 39;
using TFumaroRxBuffer = std::array<uint8_t, FumaroRxBufferSize>;
using TFumaroTxBuffer = std::array<uint8_t, FumaroTxBufferSize>;

// False when the message's length leaves no payload or runs past the received bytes: such a
// message is neither decoded nor accepted.
bool DecodeDownlinkMessage(const TFumaroRxBuffer& B, TDownlinkMessage& Message);
bool IsDownlinkType1(const TDownlinkMessage& Message);
bool IsDownlinkType2(const TDownlinkMessage& Message);
// Addresses below 256 and the platform address below.
bool IsDownlinkAddressAccepted(const TDownlinkMessage& Message);

// Firmware constants of the chip that this program does not know; tests may set them.
// The platform address the downlinks are for (0: only the addresses below 256 pass).
extern int FumaroPlatformAddress;
// What the chip answers to a power-on check.
extern std::array<uint8_t, 9> FumaroPowerOnReference;

// One image file of the chip program: from each line's ninth character on, pairs of
// hexadecimal digits, one byte each (a last single character, digit or not, is ignored).
// False, with Error, when the file cannot be read or a pair holds another character.
bool ReadHexImage(const QString& Path, std::vector<uint8_t>& Bytes, QString* Error = nullptr);

class TPtFumaroBasic {
public:
    TPtFumaroBasic() = default;
    virtual ~TPtFumaroBasic() = default;
    TPtFumaroBasic(const TPtFumaroBasic&) = delete;
    TPtFumaroBasic& operator=(const TPtFumaroBasic&) = delete;

    // Waits Ms on the program clock; at once for 0 or less. A CancelWait during the wait (or
    // before it, not yet consumed) throws TPtFumaroAbort.
    void Wait(int Ms);
    // From any thread.
    void CancelWait();
    // Forgets a cancel that no wait has consumed (a Stop belongs to the command it stopped).
    void ClearCancel();

    bool StatusOk() const { return regs_[StatusAt] == 0; }
    static bool LastReplyIsAck();

    uint8_t GetIntRegByte(int Index) const { return regs_[IntRegAt + Index]; }
    uint8_t GetStatusByte(int Index) const { return regs_[StatusAt + Index]; }
    uint8_t GetBurnStatusByte(int Index) const { return regs_[BurnAt + Index]; }
    uint8_t GetRxFilterModeByte(int Index) const { return regs_[RxFilterAt + Index]; }
    uint8_t InterruptLines() const { return regs_[LinesAt]; }
    // Bit 0: line 1, bit 1: line 2.
    bool InterruptLineSet(uint8_t Mask) const { return (regs_[LinesAt] & Mask) != 0; }

    virtual void SetStatusByte(int Index, uint8_t Value);
    virtual void SetIntRegByte(int Index, uint8_t Value);
    virtual void SetBurnStatusByte(int Index, uint8_t Value);
    virtual void SetInterruptLines(uint8_t Value);
    virtual void SetRxFilterModeByte(int Index, uint8_t Value);

    virtual bool SWReset();
    virtual bool ArticChipPowerOn();
    virtual bool ArticChipPowerOff();
    virtual bool Argos2TxMode();
    virtual bool Argos3ContinuousRxMode();
    virtual bool Argos3RxMode();
    virtual bool Argos3TxMode();
    virtual bool SetTransparentMode();
    virtual bool ArticChipIdleMode();
    virtual bool SatelliteDetection();
    virtual bool ClearArticInterruptLines();
    virtual bool ReadINTReg();
    virtual bool VerifyArticPowerOn();
    virtual bool TxPackageToArticTxBuffer();
    virtual bool ArticTransmitTxBufferAndSleep();
    virtual bool Set1MesRx();
    virtual bool OpenSessionRequest();
    virtual bool BurnOn();
    virtual bool BurnOff();
    virtual bool BurnStatus();
    virtual bool AdcOffsetCorrect();
    virtual bool AdcGainCorrect();
    virtual bool TakePrimaryMeasurement(std::array<uint8_t, 8>& Data);
    virtual bool TakeSecondaryMeasurement(std::array<uint8_t, 8>& Data);
    virtual bool EraseFlashBlock(uint8_t Block);
    virtual bool FlashArticProgramToArtic();
    virtual bool ReadBufferConvertData();
    virtual bool ReadBufferTestSurface();
    virtual bool ReadBufferCalc2Min();
    virtual bool ReadBufferCalcLight();
    virtual bool ReadBufferCalcStat();
    // Length bytes with the block download of command Code into FileName under the program's
    // folder, one decimal byte per line.
    virtual bool ReadBufferDataFromLogger(const QString& FileName, uint8_t Code, int32_t Length);
    virtual bool ReadArticProgramFromLogger(std::vector<uint8_t>& Bytes, int High);
    virtual bool ReadInterruptLines();
    virtual bool ReadArticRxFilterMode();
    virtual bool ReadArticProgramVersion();
    virtual bool ReadArticProgramHeaderFromLogger(std::array<uint8_t, 6>& Header);
    virtual bool SendStandardTxPackageToArticTxBuffer();

    // The 27 bytes of the last version answer.
    const std::array<uint8_t, 27>& ProgramVersion() const { return version_; }

protected:
    // Command Code answered by "U".
    bool SendSimpleCommand(uint8_t Code);
    // Command Code with Count answer bytes, then in IoBuffer[1..Count].
    bool ReadAnswer(uint8_t Code, uint32_t Count);

private:
    static constexpr int IntRegAt = 0;
    static constexpr int StatusAt = 3;
    static constexpr int BurnAt = 6;
    static constexpr int RxFilterAt = 8;
    static constexpr int LinesAt = 11;

    std::mutex waitLock_;
    std::condition_variable waitCv_;
    bool cancelled_ = false; // the auto-reset event
    std::array<uint8_t, 12> regs_{};
    std::array<uint8_t, 27> version_{};
};

class TPtFumaroAdvanced : public TPtFumaroBasic {
public:
    virtual bool StartArtic();
    virtual bool RestartArtic();
    // Polls the interrupt lines once a second until line 1 is set; false after Seconds polls.
    virtual bool ReadIntLines(int Seconds);
};

class TPtFumaro : public TPtFumaroAdvanced {
public:
    virtual bool WriteArticProgramHeaderToLogger(std::span<const uint8_t> Data, int High);
    virtual bool StoreArticProgramHeader(std::span<const uint8_t> Data, int High);
    virtual bool WriteArticProgramToLogger(std::span<const uint8_t> Data, int High);
    virtual bool LoadArticProgramToBuffer(std::vector<uint8_t>& Bytes);
    virtual bool TxPackageToPtFumaro();
    virtual bool ReceiveDataFromSatellite_loop(int Seconds);
    virtual bool TransmitDataToArgos_helper();
    virtual bool StoreArticProgramInPtFumaro();
    virtual bool EraseArticFlashMemory();
    virtual bool OpenSessionRequestToArgos3();
    virtual bool WaitSatelliteAndReceiveDownlink();
    virtual bool TransmitAndReceiveDownlink();
    virtual bool TxPackageToPC();
    virtual bool ReadRxBuffer();
    virtual bool AnsemMode();
    // From the three image files under the program's folder ("Artic/p1.c.x.PMEM", XMEM, YMEM).
    virtual bool BuildArticProgramImage(std::array<uint8_t, 6>& Header, std::vector<uint8_t>& Program);
    virtual bool StoreArticProgram(std::span<const uint8_t> Data, int High);
    virtual bool RunTest4();
    virtual bool RunTest45();
    virtual bool FunctionalTest5();
    virtual bool WorkAround();
    virtual bool ProgramArticChip();
    virtual bool ReceiveDataFromSatellite(int Seconds);
    virtual bool TransmitDataToArgos2();
    virtual bool TransmitDataToArgos3();

    const TFumaroRxBuffer& RxBuffer() const { return rx_; }
    const TFumaroTxBuffer& TxBuffer() const { return tx_; }
    void SetTxBuffer(const TFumaroTxBuffer& Tx) { tx_ = Tx; }
    // Why the last BuildArticProgramImage failed.
    const QString& ImageError() const { return imageError_; }

protected:
    // Reads the lines and, on line 1, the register, the Rx buffer, and clears the lines; on
    // line 2 clears them. Received: line 1 was served.
    bool CheckInterruptLines(bool* Received = nullptr);
    bool TransmitDataToArgos(bool Argos3);

private:
    TFumaroRxBuffer rx_{};
    TFumaroTxBuffer tx_{};
    QString imageError_;
};

// Reports each operation (Enter, the operation, Leave) and each register change.
class TPtFumaroReport : public TPtFumaro {
public:
    TPtFumaroReport(IPtFumaroReportLog& ReportLog, IPtFumaroStatus& Status)
        : log_(ReportLog), status_(Status) {}

    void SetStatusByte(int Index, uint8_t Value) override;
    void SetIntRegByte(int Index, uint8_t Value) override;
    void SetInterruptLines(uint8_t Value) override;
    void SetRxFilterModeByte(int Index, uint8_t Value) override;

    bool SWReset() override;
    bool ArticChipPowerOn() override;
    bool ArticChipPowerOff() override;
    bool Argos2TxMode() override;
    bool Argos3ContinuousRxMode() override;
    bool Argos3RxMode() override;
    bool Argos3TxMode() override;
    bool SetTransparentMode() override;
    bool ArticChipIdleMode() override;
    bool SatelliteDetection() override;
    bool ClearArticInterruptLines() override;
    bool ReadINTReg() override;
    bool TxPackageToArticTxBuffer() override;
    bool ArticTransmitTxBufferAndSleep() override;
    bool Set1MesRx() override;
    bool OpenSessionRequest() override;
    bool BurnOn() override;
    bool BurnOff() override;
    bool BurnStatus() override;
    bool AdcOffsetCorrect() override;
    bool AdcGainCorrect() override;
    bool TakePrimaryMeasurement(std::array<uint8_t, 8>& Data) override;
    bool TakeSecondaryMeasurement(std::array<uint8_t, 8>& Data) override;
    bool EraseFlashBlock(uint8_t Block) override;
    bool FlashArticProgramToArtic() override;
    bool ReadBufferConvertData() override;
    bool ReadBufferTestSurface() override;
    bool ReadBufferCalc2Min() override;
    bool ReadBufferCalcLight() override;
    bool ReadBufferCalcStat() override;
    bool ReadBufferDataFromLogger(const QString& FileName, uint8_t Code, int32_t Length) override;
    bool ReadArticProgramFromLogger(std::vector<uint8_t>& Bytes, int High) override;
    bool ReadInterruptLines() override;
    bool ReadArticRxFilterMode() override;
    bool ReadArticProgramVersion() override;
    bool ReadArticProgramHeaderFromLogger(std::array<uint8_t, 6>& Header) override;
    bool SendStandardTxPackageToArticTxBuffer() override;
    bool StartArtic() override;
    bool ReadIntLines(int Seconds) override;
    bool WriteArticProgramToLogger(std::span<const uint8_t> Data, int High) override;
    bool LoadArticProgramToBuffer(std::vector<uint8_t>& Bytes) override;
    bool TxPackageToPtFumaro() override;
    bool ReceiveDataFromSatellite_loop(int Seconds) override;
    bool TransmitDataToArgos_helper() override;
    bool StoreArticProgramInPtFumaro() override;
    bool EraseArticFlashMemory() override;
    bool OpenSessionRequestToArgos3() override;
    bool TxPackageToPC() override;
    bool ReadRxBuffer() override;
    bool AnsemMode() override;
    bool FunctionalTest5() override;
    bool WorkAround() override;
    bool ProgramArticChip() override;
    bool ReceiveDataFromSatellite(int Seconds) override;
    bool TransmitDataToArgos2() override;
    bool TransmitDataToArgos3() override;

    // PC time, TAB, the interrupt register, TAB, the bytes (a blank after every third), Suffix.
    void LogBuffer(std::span<const uint8_t> Data, const QString& Suffix);

private:
    template <typename F> bool Logged(const QString& Name, F&& Operation);

    IPtFumaroReportLog& log_;
    IPtFumaroStatus& status_;
};

// The chip program step of a satellite recorder's start, on a fresh device object per call.
class IFumaroProgram;
IFumaroProgram& PtFumaroProgram();
