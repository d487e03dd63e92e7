/*
 * Applies the fixed tutorial values to the one SimConstants instance that the pages share.
 */
#include "RunDefaults.h"

#include "model/SimConstants.h"

void resetRunDefaults()
{
    SimConstants::instance()->applyTutorialDefaults();
}
