/*
 * Defines the program-wide view choices with their start values.
 */
#include "core/ViewAfterConversion.h"

TViewAfterConversion ViewAfterConversion;
bool AfterDataRetrieval = false;
