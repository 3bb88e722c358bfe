#include "recorder/families/Family.h"

#include "platform/AppError.h"

#include <gtest/gtest.h>

#include <QString>

// Every model is in exactly one family, and FamilyOf finds that one.
TEST(FamiliesTest, EveryModelIsInExactlyOneFamily) {
    ModelValues<int> seen{};
    for (const TFamily* family : AllFamilies())
        for (TLoggerType m : family->Models) {
            ++seen[static_cast<std::size_t>(m)];
            EXPECT_EQ(&FamilyOf(m), family) << "model " << m;
        }
    for (int m = 0; m < LoggerTypeCount; ++m)
        EXPECT_EQ(seen[static_cast<std::size_t>(m)], 1) << "model " << m;
}

TEST(FamiliesTest, FamiliesByKind) {
    const struct {
        int model;
        const char* family;
    } cases[] = {{0, "TemperaturePressure"}, {25, "Conductivity"}, {18, "TiltCompass"}, {8, "TiltCompass"},
                 {21, "Sound"},              {32, "Light"},        {29, "HeartRate"},   {7, "Gps"},
                 {34, "Acoustic"},           {35, "LoadTension"},  {28, "Placeholder"}};
    for (const auto& c : cases)
        EXPECT_STREQ(FamilyOf(c.model).Name, c.family) << "model " << c.model;
}

TEST(FamiliesTest, UnknownModelIsRefused) {
    EXPECT_THROW(FamilyOf(36), AppError);
    EXPECT_THROW(FamilyOf(-1), AppError);
}
