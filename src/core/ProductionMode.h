#pragma once
// Production mode (the factory's menus and tests), the part of the program-wide place that the
// production commands and menus read; the data paths are in GlobalVariables.h. Apart so that a
// file reads only the topic it uses.
extern bool ProductionMode;
