program Invoice;
{ Previews the stored report "Счёт" over the rows of an SQL object. }
uses SQLDATASET, REPORTS, LOG;
var
  h: integer;

{ A click on an item's name in the preview runs this procedure. }
procedure ShowItem;
begin
  WriteLog('Выбрана позиция: ' + RepGetVarStr('ITEM'));
  RepClickMemoSetProp('FillColor', 'YELLOW');
end;

begin
  h := FindSQL('INVOICE_ITEMS');
  if h >= 0 then
    FreeSQL(h);
  h := CREATESQL(0, 0, 'invoice_items');
  SetSQLText(h,
    'with goods(k, name, price) as (values ' +
    '(1, ''Бумага офисная А4, пачка'', 389.00), (2, ''Ручка шариковая синяя'', 24.50), ' +
    '(3, ''Карандаш чернографитный'', 12.00), (4, ''Папка-регистратор 75 мм'', 215.00), ' +
    '(5, ''Степлер № 24/6'', 340.00), (6, ''Скобы для степлера, 1000 шт.'', 45.00), ' +
    '(7, ''Блокнот А5, 80 листов'', 118.00), (8, ''Маркер текстовый'', 67.90), ' +
    '(9, ''Клей-карандаш 21 г'', 58.00), (10, ''Скотч прозрачный 48 мм'', 89.00), ' +
    '(11, ''Калькулятор настольный'', 1250.00), (12, ''Ножницы офисные'', 175.00), ' +
    '(13, ''Линейка 30 см'', 32.00), (14, ''Конверт С4, 50 шт.'', 410.00), ' +
    '(15, ''Тетрадь общая, 96 листов'', 96.00)), ' +
    'lots(lot) as (values (1), (2), (3), (4)) ' +
    'select substr(''00'' || k, -3) as CODE, name || '', партия '' || lot as NAME, ' +
    '(k * 3 + lot) % 9 + 1 as QTY, price as PRICE ' +
    'from goods, lots order by lot, k');
  Open(h);
  RepImportSQL(h);
  RepSetVarStr('FIRM', 'ООО «Демонстрация»');
  RepSetVarStr('CUSTOMER', 'O''Brien & Partners Ltd.');
  RepSetVar('INVOICE_NO', 17);
  RepSetVar('INVOICE_DATE', Date);
  WriteLog('Счёт № 17: ' + IntToStr(RecordCount(h)) + ' позиций');
  RepPreview(RepFindByName('Счёт'), False);
end.
