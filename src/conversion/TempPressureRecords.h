#pragma once
// Converters of the temperature and temperature-and-pressure recorders: conversion formats
// 1 (two temperature samples per record), 2 (two pressure samples, the pressure-only
// variants), 15 (one 16-bit temperature) and 20 (temperature and pressure, the default),
// with the temperature-only and pressure-only pairs a recorder stores in an interval with a
// primary sensor.
//
// Each is a TRecordConverter (RecordFormats.h): the pass calls it once per record with its
// state, its TPassRecord (first group unpacked, T1 converted where FirstTemperatureSampleDue)
// and its TRecordContext. Each measurement emitted advances MeasurementNumber and the time;
// inside the convert window it writes its out-of-range lines, its data-set rows and its .DAB
// and .DAT lines, and it adds to the channel statistics (channel 1 temperature, channel 2
// pressure): always in formats 1, 2, 15 and the pairs, only inside the window for format 20's
// full record. A column a record does not hold is written as MissingValueText.
#include "conversion/RecordFormats.h"

// Format 1 (record T2, T1): the line of T1, then the line of T2.
void ConvertTemperatureOnly(TConversionState& State, TPassRecord& Rec, TRecordContext& Ctx);
// Format 2 (record P1, P2): two pressure lines, corrected with FixedPressureTemperature when
// TempCorPonly is on, else with the reference temperature.
void ConvertPressureOnly(TConversionState& State, TPassRecord& Rec, TRecordContext& Ctx);
// Format 15 (one 16-bit T1).
void ConvertTemperatureWord(TConversionState& State, TPassRecord& Rec, TRecordContext& Ctx);
// Format 20: the pairs below when their flag is set, else the full record T1, P (with the
// 10-sample burst of an interval whose OptionFlag is set).
void ConvertTempPressure(TConversionState& State, TPassRecord& Rec, TRecordContext& Ctx);
// Temperature-only pair T1, T2: pressure and CO2 columns MissingValueText.
void ConvertTemperaturePair(TConversionState& State, TPassRecord& Rec, TRecordContext& Ctx);
// Pressure-only pair P1, P2, corrected with the temperature kept from the last full record:
// temperature and CO2 columns MissingValueText, the pasteurisation total repeated unchanged.
void ConvertPressurePair(TConversionState& State, TPassRecord& Rec, TRecordContext& Ctx);

// One pressure sample P of measurement Rec.MeasurementNumber, corrected with temperature T
// (passed through TUtilConv::LimitTemperature) against the reference temperature: fills
// Rec.Pressure (Pcorbin and its correction) and Sample (Raw P; the DV and UV codes; Value in
// the pressure unit; StatValue; CorrValue in bar for the pasteurisation).
void ConvertPressureSample(TConversionState& State, TPassRecord& Rec, TRecordContext& Ctx, uint16_t P,
                           Extended T, bool TempOutside, TPassSample& Sample);
