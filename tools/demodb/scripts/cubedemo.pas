program CubeDemo;
{ Opens the cube template "Продажи" over the rows of an SQL object. }
uses SQLDATASET, CUBE;
var
  h: integer;
begin
  h := FindSQL('DEMO_SALES');
  if h >= 0 then
    FreeSQL(h);
  h := CREATESQL(0, 0, 'demo_sales');
  SetSQLText(h,
    'with regions(r, region) as (values (1, ''Север''), (2, ''Юг''), (3, ''Запад''), (4, ''Восток'')), ' +
    'months(m, month) as (values (1, ''01 Январь''), (2, ''02 Февраль''), (3, ''03 Март''), ' +
    '(4, ''04 Апрель''), (5, ''05 Май''), (6, ''06 Июнь'')), ' +
    'products(p, product) as (values (1, ''Бумага''), (2, ''Ручки''), (3, ''Папки'')) ' +
    'select region as REGION, month as MONTH, product as PRODUCT, ' +
    '((r * 37 + m * 11 + p * 5) % 23 + 5) * 125.50 as AMOUNT ' +
    'from regions, months, products order by r, m, p');
  Open(h);
  CubeTitleClear;
  CubeTitleAdd('ООО «Демонстрация»');
  CubeTitleAdd('Продажи за первое полугодие');
  CubePreview(CubeFind('Продажи'), False);
end.
