#include "fileroles.h"

#include "fileidentity.h"

namespace tmx9sim {

namespace {

struct Identity
{
    QString location; // where the path itself is: its folder and its name
    QString target;   // where what it leads to is; empty when nothing is there
    tmx9::FileIdentity file;
};

Identity identify(const QString &path)
{
    Identity identity;
    identity.location = tmx9::entryIdentity(path);
    identity.file = tmx9::fileIdentity(path);
    if (identity.file.exists())
        identity.target = tmx9::targetEntryIdentity(path);
    return identity;
}

bool sameFile(const OptionPath &a, const Identity &x, const OptionPath &b, const Identity &y)
{
    if (a.role == FileRole::Link || b.role == FileRole::Link) {
        const Identity &link = a.role == FileRole::Link ? x : y;
        const Identity &other = a.role == FileRole::Link ? y : x;
        return link.location == other.location || link.location == other.target;
    }
    // Devices and pipes hold nothing to destroy; two files still to be made compare by where
    // they would be made.
    if (x.file.exists() != y.file.exists())
        return false;
    if (x.file.exists() && (x.file.kind != tmx9::FileIdentity::Kind::Regular ||
                            y.file.kind != tmx9::FileIdentity::Kind::Regular))
        return false;
    return x.file.key == y.file.key;
}

} // namespace

QString sameFileConflict(const QVector<OptionPath> &paths)
{
    QVector<Identity> identities;
    for (const OptionPath &path : paths)
        identities << identify(path.path);
    for (int i = 0; i < paths.size(); ++i) {
        for (int j = i + 1; j < paths.size(); ++j) {
            const OptionPath &a = paths.at(i);
            const OptionPath &b = paths.at(j);
            if (a.role == FileRole::Read && b.role == FileRole::Read)
                continue;
            if (!sameFile(a, identities.at(i), b, identities.at(j)))
                continue;
            const bool reads = a.role == FileRole::Read || b.role == FileRole::Read;
            return QStringLiteral("%1 %2 and %3 %4 are the same file: %5")
                .arg(a.option, a.path, b.option, b.path,
                     reads ? QStringLiteral("what is read would be overwritten")
                           : QStringLiteral("one output would overwrite the other"));
        }
    }
    return QString();
}

} // namespace tmx9sim
