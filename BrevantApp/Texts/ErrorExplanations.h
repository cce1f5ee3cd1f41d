#pragma once

#include "BrevantCore/Service/ServiceErrorKind.h"

#include <QCoreApplication>
#include <QString>
#include <optional>

namespace BrevantApp {

// The short Chinese explanation of each kind of service error, shown beside the error's
// exact description (which stays in the log and can be copied). An error without a known
// kind is shown by its description alone.
class ErrorExplanations {
    Q_DECLARE_TR_FUNCTIONS(BrevantApp::ErrorExplanations)

public:
    // The table's text for the kind.
    static QString text(BrevantCore::ServiceErrorKind kind);
    // The explanation for an error: the table's text when the kind is known, else the
    // description itself.
    static QString explain(const std::optional<BrevantCore::ServiceErrorKind>& kind,
                           const QString& description);
};

} // namespace BrevantApp
