/*
 * Puts a simulated recorder behind Form2's serial port, so that OpenComPort runs against it as
 * against a real one.
 */
#include "support/SimRecorder.h"

#include "link/Com4.h"
#include "support/SimLink.h"

bool OpenPortOnSimRecorder(std::unique_ptr<recsim::Engine>& engine, SimLink*& link, TLoggerType model) {
    link = nullptr;
    // The factory holds references to the caller's engine and link, so both must outlive its last
    // use.
    Form2.SetSerialLinkFactory([&engine, &link](const QString&) -> std::unique_ptr<ILink> {
        auto made = std::make_unique<SimLink>(*engine);
        link = made.get();
        return made;
    });
    Form2.ComPortNumber = QStringLiteral("ttyS0");
    Form2.ComBaudRate = static_cast<int32_t>(LoggerTypeTable[model].Baud);
    if (!OpenComPort(model) || !link)
        return false;
    engine->State().awake = true;
    link->ClearEvents();
    return true;
}
