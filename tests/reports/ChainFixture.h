#pragma once
// The chain report's data module over the suite's application server, and
// its form made as the load call makes it; no hand-off token is asked for.
#include <memory>
#include <string>

#include "reports/DNmTobrel.h"
#include "reports/UNmTobrel.h"
#include "suite/database/SampleData.h"
#include "tests/shell/ServerFixture.h"

namespace zentest {

class ChainFixture : public ServerFixture {
 protected:
  void SetUp() override {
    ServerFixture::SetUp();
    if (IsSkipped()) return;
    config_.MenuTokenRequired = false;
    Arrancar();
    datos_ = std::make_unique<TDtmNmTobrel>(nullptr);
    DtmNmTobrel = datos_.get();
  }
  void TearDown() override {
    forma_.reset();
    DtmNmTobrel = nullptr;
    datos_.reset();
    ServerFixture::TearDown();
  }

  /// The form made and shown as the load call does; the start-up runs.
  TFrmNmTobrel* Mostrar(const std::string& usuario = suite::sample::kUserAudit,
                        const std::string& tipo = "1A") {
    Cargar(usuario, tipo);
    gStCodPrograma.clear();  // the form sets it
    forma_ = std::make_unique<TFrmNmTobrel>(nullptr);
    FrmNmTobrel = forma_.get();
    forma_->AfterConstruction();
    return forma_.get();
  }

  std::unique_ptr<TDtmNmTobrel> datos_;
  std::unique_ptr<TFrmNmTobrel> forma_;
};

}  // namespace zentest
