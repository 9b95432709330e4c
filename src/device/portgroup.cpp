/*
 * Gets the group's name in two steps, from path to group id and from id to its database entry.
 */
#include "portgroup.h"

#include <QFile>
#include <grp.h>
#include <sys/stat.h>
#include <vector>

namespace pemora {

QString portGroup(const QString &port) {
    struct stat status {};
    if (::stat(QFile::encodeName(port).constData(), &status) != 0)
        return {};
    std::vector<char> buffer(4096);
    group entry{};
    group *found = nullptr;
    // An unknown id is no error: the call returns 0 and leaves found null.
    if (::getgrgid_r(status.st_gid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return {};
    return QString::fromLocal8Bit(found->gr_name);
}

} // namespace pemora
