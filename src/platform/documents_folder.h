#pragma once

#include <QString>
#include <functional>
#include <optional>

// The user's documents folder, where quenvale.db lives. Replaceable for tests.
class DocumentsFolder {
public:
    using Finder = std::function<std::optional<QString>()>;
    // The folder, or nullopt when the platform has none.
    static std::optional<QString> path();
    static void setFinder(Finder finder); // empty Finder = the platform's
};
