/*
 * Times one attempt to open the database named by the first argument, then prints either "opened"
 * or the AppError text.
 */
#include "store/database.h"
#include "store/apperror.h"
#include <QElapsedTimer>
#include <QDebug>
#include <QCoreApplication>
int main(int c,char**v){QCoreApplication a(c,v); store::Database db; QElapsedTimer t; t.start();
 try { db.open(QString::fromLocal8Bit(v[1])); qDebug()<<"opened"; } catch (const AppError &e) { qDebug()<<"error"<<e.text(); }
 qDebug()<<t.elapsed()<<"ms"; }
