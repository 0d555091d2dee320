// SPDX-License-Identifier: MIT
// brumovis params: the point-cloud object's parameters as its description gives them, with the
// values a new object starts with.

#include <iostream>

#include "commands.h"
#include "parameters.h"
#include "point_cloud.h"
#include "session.h"

namespace app {

int RunParams(const Options& options, const Arguments&) {
    Session session;
    std::string error;
    if (!session.Start(options.modulePath, &error)) return Complain(error), kExitFailed;
    BaseObject* op = NewPointObject(session.host(), session.host().NewDocument());
    if (!op) return Complain("the module offers no point-cloud object"), kExitFailed;
    PrintParameterTable(session.host(), op, std::cout);
    return kExitOk;
}

}  // namespace app
