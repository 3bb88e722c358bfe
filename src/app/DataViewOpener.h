#pragma once
// Where an opened data table goes to be shown. The chart-and-table window registers itself
// here; until something does, opening a data file reads it and shows nothing, and the menu
// items that would show a table are disabled (HasDataViewOpener).
#include <functional>
#include <memory>

class TData;

// Called on the thread that opened the file, with the whole table and whether the rows are
// drawn with point markers. The opener takes its share of the table.
using TDataViewOpener = std::function<void(std::shared_ptr<TData> Data, bool ShowPoints)>;

void SetDataViewOpener(TDataViewOpener Opener);
void ResetDataViewOpener();
bool HasDataViewOpener();

// Hands the table to the registered opener; does nothing when none is registered.
void OpenDataView(std::shared_ptr<TData> Data, bool ShowPoints);
