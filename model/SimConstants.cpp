/*
 * Creates the process-wide settings record on first use and deletes it on request.
 */
#include "SimConstants.h"

SimConstants* SimConstants::s_instance = nullptr;

SimConstants* SimConstants::create()
{
    s_instance = new SimConstants;
    return s_instance;
}

void SimConstants::destroyInstance()
{
    delete s_instance;
    // Lets a later instance() build a new record.
    s_instance = nullptr;
}

SimConstants::~SimConstants() = default;
