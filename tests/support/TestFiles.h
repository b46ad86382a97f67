#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// Whole-file reads and writes for test fixtures and checks.

// The file's bytes; empty when it cannot be read.
inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates or truncates the file; true when every byte was written.
inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A 204-byte setup file whose bytes count up from seed, so every file and
// every position in it differs.
inline QByteArray setupBytes(char seed)
{
    QByteArray b(204, '\0');
    for (int i = 0; i < b.size(); ++i)
        b[i] = static_cast<char>(seed + i);
    return b;
}
