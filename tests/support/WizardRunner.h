#pragma once
// Stands in for the wizard framework: steps in order with mode -1; 0 stops, 1 goes on, anything
// else runs the same step again; BatteryLifeEditing cleared at the end, also after an exception.
// Run returns one "caption result" line per step run.
#include "operations/BatteryLife.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class WizardRunner {
public:
    using Step = std::function<uint8_t(QString&, int)>;
    explicit WizardRunner(std::vector<std::pair<QString, Step>> Steps) : steps_(std::move(Steps)) {}
    template <typename StepList>
    static WizardRunner FromSteps(const StepList& List) {
        std::vector<std::pair<QString, Step>> steps;
        for (const auto& s : List)
            steps.emplace_back(s.Caption, s.Run);
        return WizardRunner(std::move(steps));
    }
    QStringList Run() {
        QStringList trace;
        QString scratch;
        struct Clear {
            ~Clear() { BatteryLifeEditing = false; }
        } clear;
        std::size_t i = 0;
        while (i < steps_.size()) {
            const uint8_t r = steps_[i].second(scratch, -1);
            trace << steps_[i].first + QStringLiteral(" %1").arg(r);
            if (r == 0)
                break;
            if (r == 1)
                ++i;
        }
        return trace;
    }

private:
    std::vector<std::pair<QString, Step>> steps_;
};
