/*
 * Sets the start values: checks on, VornCom cable off, and ask before retrieving data.
 */
#include "core/ConnectionOptions.h"

bool VornComCable = false;
bool DataEchoCheck = true;
bool DataEchoReadBack = true;

bool RidCrcTest = true;
bool RidCompareTest = true;
uint8_t AutoDataRetrieve = 2;
