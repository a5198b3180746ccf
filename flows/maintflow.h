#pragma once

#include "core/printerinfo.h"
#include "flows/flow.h"
#include "flows/maintproto.h"

#include <QByteArray>

// Cleaning and alignment jobs: one short maintenance command to a USB printer (ConnectType 1) or, for any other
// connection, to the network printer at the address in Port. The printer's answer is not examined: a job counts
// as done when the command reached the printer (a USB printer that takes it without answering counts too).
//
// Every flow runs on any thread and returns within one exchange (USB: 3 s write, 60 s answer; UDP: 2 s), and so
// within c_iMaintDeadlineMs whatever the printer does.
// Outcomes: Ok (message: the text telling the user the job was sent), Unsupported ("不支持该打印机型号！": a USB
// printer whose port names no catalogue model), Invalid (alignment values out of range, nothing sent), Failed
// (the transport's text), Cancelled ("操作已取消。" before the command went out; after it,
// "操作已取消，命令可能已发送到 打印机。", for alignment values "操作已取消，设置可能已发送到打印机。"). The caller
// checks that a printer was chosen and asks the user to confirm first.
namespace flow {

// Total deadline of a maintenance flow: one USB exchange, its write and its answer.
constexpr int c_iMaintDeadlineMs = 63000;

struct MaintResult
{
    Outcome outcome;
    QByteArray command = {}; // the bytes sent (also when the exchange failed); empty when nothing was sent

    bool ok() const { return outcome.ok(); }
};

// Cleaning job: the first cleaning of a printer, or, with repeat, the repeated cleaning. Which one is due is the
// caller's state: the cleaning page repeats after a successful job until another printer is chosen.
MaintResult clean(const stPrinterInfo &printer, bool repeat, const Cancel &cancel = {});

// Step 1 of alignment: the printer prints its alignment page.
MaintResult printAlignmentPage(const stPrinterInfo &printer, const Cancel &cancel = {});

// Step 2 of alignment: the seven values read off the printed page, each from -6 to 6 (rows 1 to 7). A value out
// of range sends nothing (Invalid).
MaintResult sendAlignmentValues(const stPrinterInfo &printer, const maint::AlignmentValues &values,
                                const Cancel &cancel = {});

} // namespace flow
